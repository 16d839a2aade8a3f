// The record's text is made piece by piece with each quote's text kept between
// saves: it must stay JSON.stringify's text byte for byte, and no command may
// leave a quote's old text in what is written.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { remettre, stocke } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as C from '../../../outils/relances/commandes.js';
import { texteRegistre, oublierDevis, revisionDe } from '../../../outils/relances/registre.js';

const attendu = (etat) => JSON.stringify({ revision: revisionDe(etat), ...etat });

test('le texte du record est celui de JSON.stringify, octet pour octet, quels que soient ses champs', () => {
  const valeur = fc.jsonValue({ maxDepth: 3 });
  const devis = fc.array(fc.oneof(fc.dictionary(fc.string(), valeur), fc.constant(null), fc.string()), { maxLength: 6 });
  fc.assert(fc.property(fc.dictionary(fc.string(), valeur), devis, fc.option(fc.integer()), (autres, liste, revision) => {
    const etat = { ...autres, devis: liste };
    if (revision !== null) etat.revision = revision;
    oublierDevis(null);
    assert.equal(texteRegistre(etat), attendu(etat));
    // A second time, from the kept texts.
    assert.equal(texteRegistre(etat), attendu(etat));
  }));
  // What JSON leaves out or writes as null, and a list that is not one.
  const etat = { a: undefined, f: () => 1, devis: [undefined, { x: undefined }, [1]], journal: [undefined] };
  assert.equal(texteRegistre(etat), attendu(etat));
  assert.equal(texteRegistre({ devis: 'x' }), attendu({ devis: 'x' }));
});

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

test('après chaque commande, le record écrit est l\'état tel qu\'il est, aucun devis n\'y garde un texte ancien', async (t) => {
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
