// The day simulator works on a copy: nothing it does reaches the stored record,
// nothing it validates opens the messaging, and the return gives the record back
// as it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, stocke } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as C from '../../../outils/relances/commandes.js';
import { texteExport } from '../../../outils/relances/fichiers.js';

const NB = '\u00a0';
const brut = () => localStorage.getItem('elvarin.relances');
const ranger = (v) => localStorage.setItem('elvarin.relances', JSON.stringify(v));

// The example set on 2026-10-12, passed over and stored: the record a simulation starts from.
function depart() {
  E.finirSimulation();
  remettre({ jour: '2026-10-12', heure: '09:00' });
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  C.verifierJour();
  journal.ecrits = 0;
  return { texte: brut(), etat: structuredClone(E.etat), csv: texteExport() };
}

test("« +1 jour », « +7 jours », une validation et le retour laissent le record tel qu'il était", () => {
  const avant = depart();
  C.avancerJours(1);
  assert.equal(E.enSimulation(), true);
  C.avancerJours(7);
  assert.equal(E.jour(), '2026-10-20');
  // Prepared on the simulated days: M. Petit's first follow-up among them.
  assert.ok(E.ouvertPar('v-d5-1'));
  assert.equal(C.valider('v-d5-1').ok, true);
  assert.deepEqual(journal.liens, [], 'aucune messagerie ouverte');
  assert.deepEqual(journal.toasts.map((t) => t.texte), [`Simulation${NB}: rien n'est envoyé.`]);
  // Noted in the copy, dated on its simulated day.
  assert.deepEqual(E.devisPar('d5').relances.map((r) => r.jour), ['2026-10-20']);
  assert.equal(E.etat.journal.at(-1).texte, 'Relance 1 envoyée à M. Petit (WhatsApp).');
  assert.equal(journal.ecrits, 0);
  assert.equal(brut(), avant.texte);

  C.revenirDateDuJour();
  assert.equal(E.enSimulation(), false);
  assert.deepEqual(E.etat, avant.etat);
  assert.equal(E.jour(), '2026-10-12');
  assert.deepEqual(E.devisPar('d5').relances, []);
  assert.equal(journal.ecrits, 0, "le retour n'écrit rien");
  assert.equal(brut(), avant.texte);
  // Today's pass is not due again: the record's last pass is today's.
  assert.equal(C.verifierJour(), false);
});

test('tapé avant la simulation : écrit dans le record ; tapé pendant : écrit nulle part', () => {
  depart();
  C.changerTexte('v-d1-1', 'Texte du vrai jour');
  assert.equal(E.aEcrire(), true);
  C.avancerJours(1);
  assert.equal(stocke().aValider.find((it) => it.id === 'v-d1-1').texte, 'Texte du vrai jour');
  const ecrit = brut();
  const ecrits = journal.ecrits;
  C.changerTexte('v-d1-1', 'Texte simulé');
  C.changerCanal('v-d1-1', 'sms');
  C.changerFiltre('tous');
  // The window closed or the page hidden: what is pending is flushed, and goes nowhere.
  C.ecrireEnAttente();
  assert.equal(E.aEcrire(), false);
  C.changerTexte('v-d1-1', 'Encore');
  assert.deepEqual([brut(), journal.ecrits], [ecrit, ecrits]);

  C.revenirDateDuJour();
  assert.equal(E.aEcrire(), false, 'rien de la copie ne reste à écrire');
  assert.deepEqual([E.itemPar('v-d1-1').texte, E.itemPar('v-d1-1').canal, E.etat.filtre], ['Texte du vrai jour', 'email', 'cours']);
  assert.equal(brut(), ecrit);
});

test('réglages, devis et remplacements faits pendant la simulation partent avec la copie ; les exports donnent le record', () => {
  const avant = depart();
  C.avancerJours(1);
  assert.equal(C.enregistrerReglages({ signature: 'Autre', r1: 3, r2: 6, arret: 9 }).ok, true);
  assert.equal(C.enregistrerDevis(null, {
    client: 'Nouveau', numero: '', objet: 'Cuisine', montant: '100', dateEnvoi: '2026-10-13',
    email: '', tel: '06 12 34 56 78', canal: 'sms',
  }).ok, true);
  assert.equal(E.etat.reglages.signature, 'Autre');
  assert.equal(E.etat.devis.at(-1).client, 'Nouveau');
  C.exporterCSV();
  C.sauvegarder();
  assert.deepEqual(journal.fichiers.map((f) => f.contenu), [avant.csv, JSON.stringify(avant.etat, null, 2)]);
  assert.equal(C.toutEffacer(), true);
  assert.deepEqual(E.etat.devis, []);
  assert.equal(C.restaurerSauvegarde(JSON.stringify({ devis: [] })), true);
  assert.equal(brut(), avant.texte);

  C.revenirDateDuJour();
  assert.deepEqual(E.etat, avant.etat);
  assert.equal(brut(), avant.texte);
});

test("un record stocké un jour simulé par une version antérieure revient quand même à aujourd'hui", () => {
  E.finirSimulation();
  remettre({ jour: '2026-10-12', heure: '10:00' });
  ranger({ ...E.etatVide(), decalage: 3, derniereBoucle: '2026-10-15' });
  E.charger();
  assert.equal(E.jour(), '2026-10-15');
  // A simulation from there, dropped, gives that record back.
  C.avancerJours(1);
  assert.equal(E.jour(), '2026-10-16');
  C.revenirDateDuJour();
  assert.equal(E.jour(), '2026-10-15');
  // Then the return of the earlier versions: today, noted and stored.
  C.revenirDateDuJour();
  assert.equal(E.jour(), '2026-10-12');
  assert.deepEqual([stocke().decalage, stocke().journal.at(-1).texte], [0, 'Retour à la date du jour.']);
});
