import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { remettre, journal } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as R from '../../../outils/relances/resultats.js';
import { exporterResultats } from '../../../outils/relances/commandes.js';

const NB = '\u00a0';
const rel = (n, jour, canal) => ({ n, jour, heure: '09:00', ...(canal ? { canal } : {}) });

// Small quotes whose figures are worked out by hand below, on 12 October 2026.
const DEVIS = [
  // answered with no follow-up, 3 days after sending
  { id: 'a', dateEnvoi: '2026-10-01', montant: 1000, canal: 'email', statut: 'accepte', relances: [], reponse: { jour: '2026-10-04' } },
  // answered the very day of its first follow-up: after 1 follow-up, WhatsApp
  { id: 'b', dateEnvoi: '2026-09-01', montant: 2000, canal: 'email', statut: 'accepte',
    relances: [rel(1, '2026-09-06', 'whatsapp')], reponse: { jour: '2026-09-06' } },
  // refused after two follow-ups, the last one by SMS
  { id: 'c', dateEnvoi: '2026-08-01', montant: 3000, canal: 'email', statut: 'refuse',
    relances: [rel(1, '2026-08-06', 'email'), rel(2, '2026-08-13', 'sms')], reponse: { jour: '2026-08-20' } },
  // closed after two follow-ups: decided and lost, no answer delay
  { id: 'd', dateEnvoi: '2026-07-01', montant: 500, canal: 'email', statut: 'classe',
    relances: [rel(1, '2026-07-06', 'email'), rel(2, '2026-07-13', 'email')], reponse: { jour: '2026-07-21' } },
  // a follow-up recorded without its channel: the quote's own
  { id: 'e', dateEnvoi: '2026-06-01', montant: 800, canal: 'sms', statut: 'accepte', relances: [rel(1, '2026-06-06')], reponse: { jour: '2026-06-09' } },
  // waiting, and to call back: sent, never decided
  { id: 'f', dateEnvoi: '2026-10-10', montant: 700.5, canal: 'email', statut: 'attente', relances: [] },
  { id: 'g', dateEnvoi: '2026-05-15', montant: 400, canal: 'email', statut: 'rappeler', relances: [], reponse: { jour: '2026-05-20' } },
  // the first day of the last twelve months, and the day before it
  { id: 'h', dateEnvoi: '2025-11-01', montant: 100, canal: 'email', statut: 'refuse', relances: [], reponse: { jour: '2025-11-03' } },
  { id: 'i', dateEnvoi: '2025-10-31', montant: 9000, canal: 'email', statut: 'accepte', relances: [], reponse: { jour: '2025-11-02' } },
  // dated the day after the current day
  { id: 'k', dateEnvoi: '2026-10-13', montant: 50, canal: 'email', statut: 'attente', relances: [] },
];
const J = '2026-10-12';
const ligne = (decides, acceptes, montant) => ({ decides, acceptes, montant });

test('les chiffres de chaque période, calculés à la main', () => {
  remettre();
  const cas = [
    // periode, sent [n, amount], accepted [n, amount], decided, median, won after a follow-up
    ['12mois', [8, 8500.5], [3, 3800], 6, 5, [2, 2800]],
    ['annee', [7, 8400.5], [3, 3800], 5, 6.5, [2, 2800]],
    ['tout', [10, 17550.5], [4, 12800], 7, 4, [2, 2800]],
  ];
  for (const [periode, envoyes, acceptes, decides, mediane, apres] of cas) {
    const r = R.calculerResultats(DEVIS, J, periode);
    assert.deepEqual([r.envoyes.nombre, r.envoyes.montant], envoyes, periode);
    assert.deepEqual([r.acceptes.nombre, r.acceptes.montant], acceptes, periode);
    assert.equal(r.decides, decides, periode);
    assert.equal(r.delaiMedian, mediane, periode);
    assert.deepEqual([r.apresRelance.nombre, r.apresRelance.montant], apres, periode);
  }
  // The rate is taken over the decided quotes, the closed one included as lost:
  // 3 of 6, not 3 of the 8 sent nor 3 of the 5 accepted or refused.
  const r = R.calculerResultats(DEVIS, J);
  assert.equal(r.periode, '12mois');
  assert.equal(R.pourcent(r.acceptes.nombre, r.decides), `50${NB}%`);
  // a: no follow-up; b (answered the day of its follow-up) and e: one; c and d: two.
  assert.deepEqual(r.etapes, [ligne(2, 1, 1000), ligne(2, 2, 2800), ligne(2, 0, 0)]);
  assert.deepEqual(r.canaux, [
    { canal: 'email', ...ligne(1, 0, 0) },
    { canal: 'whatsapp', ...ligne(1, 1, 2000) },
    { canal: 'sms', ...ligne(2, 1, 800) },
  ]);
  // An unknown period is the default one.
  assert.deepEqual(R.calculerResultats(DEVIS, J, 'constructor'), r);
});

test('une relance compte jusqu\'au jour de la réponse, pas après', () => {
  const d = {
    id: 'x', dateEnvoi: '2026-09-01', montant: 10, canal: 'email', statut: 'accepte',
    relances: [rel(1, '2026-09-06', 'sms'), rel(2, '2026-09-20', 'whatsapp')], reponse: { jour: '2026-09-10' },
  };
  const r = R.calculerResultats([d], J);
  assert.deepEqual(r.etapes.map((e) => e.decides), [0, 1, 0]);
  assert.deepEqual(r.canaux.map((c) => c.decides), [0, 0, 1]);
  // Without an answer day (a record from elsewhere), every follow-up counts.
  const sans = R.calculerResultats([{ ...d, reponse: undefined }], J);
  assert.deepEqual(sans.etapes.map((e) => e.decides), [0, 0, 1]);
  assert.deepEqual(sans.canaux.map((c) => c.decides), [0, 1, 0]);
  assert.equal(sans.delaiMedian, null);
});

test('la période finit au jour courant, jours simulés compris', () => {
  remettre({ jour: J });
  const s = E.remplacerEtat(E.etatVide());
  s.devis = DEVIS;
  const nombre = (periode) => R.calculerResultats(E.etat.devis, E.jour(), periode).envoyes.nombre;
  assert.deepEqual([nombre('12mois'), nombre('annee'), nombre('tout')], [8, 7, 10]);
  // One simulated day later the quote of the 13th is in both periods.
  s.decalage = 1;
  assert.equal(E.jour(), '2026-10-13');
  assert.deepEqual([nombre('12mois'), nombre('annee'), nombre('tout')], [9, 8, 10]);
  // On 1 November the last twelve months start on 1 December 2025: h goes out.
  s.decalage = 20;
  assert.deepEqual(R.bornes('12mois', E.jour()), { debut: '2025-12-01', fin: '2026-11-01' });
  assert.equal(nombre('12mois'), 8);
  // On 1 January "Cette année" holds that day only.
  assert.deepEqual(R.bornes('annee', '2027-01-01'), { debut: '2027-01-01', fin: '2027-01-01' });
  assert.deepEqual(R.bornes('12mois', '2027-01-31'), { debut: '2026-02-01', fin: '2027-01-31' });
});

test('les mois du graphique : ceux de la période, du plus ancien, douze au plus', () => {
  const mois = (periode, j = J, devis = DEVIS) => R.calculerResultats(devis, j, periode).mois;
  const douze = mois('12mois');
  assert.deepEqual(douze.map((m) => m.mois), ['2025-11', '2025-12', '2026-01', '2026-02', '2026-03', '2026-04',
    '2026-05', '2026-06', '2026-07', '2026-08', '2026-09', '2026-10']);
  assert.deepEqual(douze.map((m) => [m.envoye, m.accepte]), [[100, 0], [0, 0], [0, 0], [0, 0], [0, 0], [0, 0],
    [400, 0], [800, 800], [500, 0], [3000, 0], [2000, 2000], [1700.5, 1000]]);
  assert.deepEqual(mois('annee').map((m) => m.mois), ['2026-01', '2026-02', '2026-03', '2026-04', '2026-05',
    '2026-06', '2026-07', '2026-08', '2026-09', '2026-10']);
  // Everything since October 2025 makes thirteen months: the last twelve show.
  assert.deepEqual(mois('tout').map((m) => m.mois), douze.map((m) => m.mois));
  assert.deepEqual(mois('tout', J, []).map((m) => m.mois), ['2026-10']);
  // A quote dated after today (simulated days gone back) still has its month.
  assert.deepEqual(mois('tout', '2026-09-12', DEVIS.slice(0, 2)).map((m) => m.mois), ['2026-09', '2026-10']);
  assert.equal(mois('annee', '2027-01-05').length, 1);
});

test('formes : pourcentages entiers à la française, un tiret sans devis décidé', () => {
  const cas = [[0, 0, '—'], [0, 3, `0${NB}%`], [1, 3, `33${NB}%`], [2, 3, `67${NB}%`], [1, 8, `13${NB}%`], [4, 4, `100${NB}%`]];
  for (const [a, d, attendu] of cas) assert.equal(R.pourcent(a, d), attendu, `${a}/${d}`);
  assert.equal(R.moisLong('2026-02'), 'février 2026');
  assert.equal(R.moisCourt('2026-02'), 'févr.');
  assert.equal(R.moisCourt('2026-05'), 'mai');
});

test('les numéros de jour donnent les écarts du kit, mois débordants compris', () => {
  const jourIso = fc.tuple(fc.integer({ min: 1990, max: 2090 }), fc.integer({ min: 1, max: 12 }), fc.integer({ min: 1, max: 31 }))
    .map(([a, m, j]) => `${a}-${String(m).padStart(2, '0')}-${String(j).padStart(2, '0')}`);
  fc.assert(fc.property(jourIso, jourIso, (x, y) => R.numeroJour(y) - R.numeroJour(x) === Elv.ecartJours(x, y)));
  for (const mauvais of ['', '2026-13-01', '2026-1-5', null, 20261012]) assert.ok(Number.isNaN(R.numeroJour(mauvais)), String(mauvais));
});

test('montants en texte, fiches bizarres et jours illisibles comptent comme à l\'écran', () => {
  const r = R.calculerResultats([
    { id: 'a', dateEnvoi: '2026-10-01', montant: '1200', statut: 'accepte', relances: 'x', reponse: 'oui' },
    { id: 'b', dateEnvoi: '2026-10-02', montant: '1 200', statut: 'refuse', relances: [null, 3, rel(1, '2026-10-03', 'pigeon')], canal: 'whatsapp' },
    { id: 'c', dateEnvoi: 'hier', montant: 5, statut: 'accepte' },
  ], J, 'tout');
  assert.deepEqual([r.envoyes.nombre, r.envoyes.montant, r.acceptes.montant, r.decides], [3, 1205, 1205, 3]);
  assert.deepEqual(r.etapes.map((e) => e.decides), [2, 1, 0]);
  assert.deepEqual(r.canaux.map((c) => c.decides), [0, 1, 0]);
  assert.equal(r.delaiMedian, null);
  // The unreadable day is in "Tout" but in no month, and in no bounded period.
  assert.deepEqual(r.mois.map((m) => m.envoyes), [2]);
  assert.equal(R.calculerResultats([{ id: 'c', dateEnvoi: 'hier', montant: 5 }], J).envoyes.nombre, 0);
});

test('l\'export : la période, les deux tableaux et les mois, dans le dialecte de l\'export des devis', () => {
  remettre({ jour: J, heure: '09:05' });
  const r = R.calculerResultats(DEVIS, J, '12mois');
  exporterResultats(r);
  const [f] = journal.fichiers;
  assert.equal(f.nom, 'resultats-12mois-2026-10-12-0905.csv');
  assert.equal(f.type, 'text/csv;charset=utf-8');
  const lignes = f.contenu.split('\r\n');
  assert.deepEqual(lignes.slice(0, 8), [
    'tableau;ligne;envoyes;montant_envoye;decides;acceptes;taux_pourcent;montant_accepte',
    'ensemble;12 derniers mois;8;8500,5;6;3;50;3800',
    'etape;Sans relance;;;2;1;50;1000',
    'etape;Après 1 relance;;;2;2;100;2800',
    'etape;Après 2 relances;;;2;0;0;0',
    'canal;e-mail;;;1;0;0;0',
    'canal;WhatsApp;;;1;1;100;2000',
    'canal;SMS;;;2;1;50;800',
  ]);
  assert.deepEqual(lignes.slice(8), [
    'mois;11/2025;1;100;1;0;0;0', 'mois;12/2025;0;0;0;0;;0', 'mois;01/2026;0;0;0;0;;0', 'mois;02/2026;0;0;0;0;;0',
    'mois;03/2026;0;0;0;0;;0', 'mois;04/2026;0;0;0;0;;0', 'mois;05/2026;1;400;0;0;;0', 'mois;06/2026;1;800;1;1;100;800',
    'mois;07/2026;1;500;1;0;0;0', 'mois;08/2026;1;3000;1;0;0;0', 'mois;09/2026;1;2000;1;1;100;2000',
    'mois;10/2026;2;1700,5;1;1;100;1000',
  ]);
});

test('l\'exemple montre des résultats : acceptés après une et deux relances, refusés, un classé', () => {
  const s = E.etatExemple(J);
  const r = R.calculerResultats(s.devis, J);
  assert.deepEqual([r.envoyes.nombre, r.decides, r.acceptes.nombre, r.acceptes.montant], [18, 11, 7, 27140]);
  assert.equal(R.pourcent(r.acceptes.nombre, r.decides), `64${NB}%`);
  assert.deepEqual(r.etapes.map((e) => [e.decides, e.acceptes]), [[3, 2], [5, 4], [3, 1]]);
  assert.deepEqual(r.canaux.map((c) => [c.decides, c.acceptes]), [[4, 1], [2, 2], [2, 2]]);
  assert.equal(R.calculerResultats(s.devis, J, 'tout').envoyes.nombre, 19);
  // The first screen is the eight quotes': the waiting total and the accepted
  // ones of the last thirty days are theirs alone.
  assert.equal(s.devis.filter((d) => d.statut === 'attente').length, 7);
  const recents = s.devis.filter((d) => d.reponse && Elv.ecartJours(d.reponse.jour, J) <= 30);
  assert.deepEqual(recents.map((d) => d.id), ['d8']);
});
