// The record is written after the frame, several saves as one: after each
// command, what is stored is the state as it is, whole.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, stocke } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as C from '../../../outils/relances/commandes.js';
import { revisionDe } from '../../../outils/relances/registre.js';

const attendu = (etat) => JSON.stringify({ revision: revisionDe(etat), ...etat });

// Each command that changes quotes, run on the example after its pass; the
// record stored after it must be the state as it is, not a kept old text.
const COMMANDES = {
  'valider une relance': () => C.valider(E.etat.aValider.find((it) => it.type === 'relance' && !it.fait).id),
  'plus tard': () => C.plusTard(E.etat.aValider.find((it) => !it.fait).id),
  'classer une proposition': () => {
    const it = E.etat.aValider.find((it) => it.type === 'classer' && !it.fait);
    if (it) C.classer(it.id);
  },
  'accepté': () => C.repondre('d1', 'accepte'),
  'refusé puis remis en attente': () => {
    C.repondre('d3', 'refuse');
    C.repondre('d3', 'attente');
  },
  'relancer maintenant': () => C.relancer('d6'),
  'changer de canal': () => C.changerCanal(E.etat.aValider.find((it) => it.type === 'relance' && !it.fait).id, 'sms'),
  'modifier un devis': () => C.enregistrerDevis('d2', {
    client: 'M. Bernard fils', numero: 'D-2026-038', objet: 'Placards', montant: '3 200', dateEnvoi: E.etat.devis[1].dateEnvoi,
    email: '', tel: '06 00 00 00 01', canal: 'whatsapp',
  }),
  'supprimer un devis': () => C.supprimerDevis('d5'),
  'filtre': () => C.changerFiltre('tous'),
};

test('après chaque commande, le record écrit est l\'état tel qu\'il est', async (t) => {
  for (const [nom, commande] of Object.entries(COMMANDES)) {
    await t.test(nom, () => {
      remettre({ jour: '2026-10-12' });
      E.charger();
      C.verifierJour();
      commande();
      assert.equal(JSON.stringify(stocke()), attendu(E.etat));
      // The answer given to a quote already written once, then undone: both stored.
      C.repondre('d7', 'accepte');
      assert.equal(stocke().devis.find((d) => d.id === 'd7').statut, 'accepte');
      C.repondre('d7', 'attente');
      assert.equal(JSON.stringify(stocke()), attendu(E.etat));
    });
  }
});

test("le texte écrit n'a que des caractères Latin-1 et se relit en les mêmes textes", () => {
  remettre({ jour: '2026-10-12' });
  E.charger();
  C.verifierJour();
  const it = E.etat.aValider.find((i) => i.type === 'relance' && !i.fait);
  // Typographic French, an emoji (two halves) and a half alone, which
  // JSON.stringify already escapes.
  const texte = 'Chère Mme Lœuvre, l’offre « 2 400 € » tient… — à bientôt 😀 \ud800 fin';
  C.changerTexte(it.id, texte);
  C.ecrireEnAttente();
  const brut = localStorage.getItem('elvarin.relances');
  assert.equal(/[\u0100-\uffff]/.test(brut), false);
  assert.equal(JSON.parse(brut).aValider.find((i) => i.id === it.id).texte, texte);
  assert.equal(JSON.stringify(stocke()), attendu(E.etat));
});
