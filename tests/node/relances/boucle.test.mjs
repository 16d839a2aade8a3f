import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, horloge } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import { boucle, changerJour, revenirAujourdhui } from '../../../outils/relances/boucle.js';
import * as A from '../../../outils/relances/actions.js';

const NB = '\u00a0';
const ids = () => E.etat.aValider.map((it) => it.id);
const derniere = () => E.etat.journal.at(-1);
const exemple = (jour = '2026-10-12') => {
  remettre({ jour });
  E.remplacerEtat(E.etatExemple(jour));
};
const devis = (id, dateEnvoi, plus = {}) => ({
  id, numero: '', client: 'Client ' + id, objet: 'Travaux', montant: 1000, dateEnvoi,
  email: id + '@example.com', tel: '', canal: 'email', statut: 'attente', relances: [], ...plus,
});
const vide = (jour, liste = []) => {
  remettre({ jour });
  const s = E.remplacerEtat(E.etatVide());
  s.devis.push(...liste);
  return s;
};

test("l'exemple le 2026-10-12 : premier passage du jour", () => {
  exemple();
  assert.equal(E.totalAttente(), 20770);
  assert.equal(E.etat.devis.filter((d) => d.statut === 'attente').length, 7);
  assert.deepEqual(E.etat.devis.find((d) => d.id === 'd8').reponse, { jour: '2026-10-05' });
  boucle('ouverture');
  assert.deepEqual(ids(), ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']);
  assert.deepEqual(E.etat.aValider.map((it) => [it.canal, it.n, it.j, it.jour]), [
    ['whatsapp', 2, 13, '2026-10-12'], ['email', 1, 6, '2026-10-12'], ['sms', 1, 5, '2026-10-12'],
    [undefined, undefined, 22, '2026-10-12'],
  ]);
  assert.deepEqual(E.etat.aValider[3], { id: 'c-d4', type: 'classer', devisId: 'd4', jour: '2026-10-12', j: 22 });
  assert.deepEqual(derniere(), {
    jour: '2026-10-12', heure: '09:00', type: 'boucle', html: true,
    texte: `<b>Passage</b>${NB}: 7 devis vérifiés. 3 relances préparées (Mme Lefèvre, M. Bernard (2e relance),`
      + ' Mme Nguyen). 1 à classer après J+20 (SCI Les Tilleuls).',
  });
  assert.equal(E.etat.derniereBoucle, '2026-10-12');
});

test('les deux jours simulés suivants', () => {
  exemple();
  boucle('ouverture');
  for (const id of ['v-d2-2', 'v-d1-1', 'v-d3-1']) assert.equal(A.valider(id).ok, true);
  changerJour(1);
  assert.equal(E.jour(), '2026-10-13');
  assert.deepEqual(ids(), ['c-d4']);
  assert.equal(derniere().texte, `<b>Passage (jour simulé)</b>${NB}: 7 devis vérifiés. Rien à relancer aujourd'hui.`);
  assert.equal(derniere().jour, '2026-10-13');
  A.repondre('d1', 'accepte');
  A.classer('c-d4');
  changerJour(1);
  assert.deepEqual(ids(), ['v-d5-1']);
  assert.equal(E.etat.aValider[0].j, 5);
  assert.equal(derniere().texte, `<b>Passage (jour simulé)</b>${NB}: 5 devis vérifiés. 1 relance préparée (M. Petit).`);
  // Seven days at once: seven lines, each on its own day.
  const avant = E.etat.journal.length;
  changerJour(7);
  assert.equal(E.etat.journal.length, avant + 7);
  assert.deepEqual(E.etat.journal.slice(-7).map((l) => l.jour),
    ['2026-10-15', '2026-10-16', '2026-10-17', '2026-10-18', '2026-10-19', '2026-10-20', '2026-10-21']);
  revenirAujourdhui();
  assert.equal(E.etat.decalage, 0);
  assert.deepEqual(derniere(), { jour: '2026-10-12', heure: '09:00', type: 'boucle', texte: 'Retour à la date du jour.' });
  assert.equal(E.etat.derniereBoucle, '2026-10-21');
});

test("les 3 jours d'écart entre les deux relances, puis la proposition de classement", () => {
  vide('2026-10-12', [devis('x', '2026-09-28')]);
  boucle('ouverture');
  assert.deepEqual(E.etat.aValider.map((it) => [it.id, it.j]), [['v-x-1', 14]]);
  A.valider('v-x-1');
  const jours = [];
  for (let i = 1; i <= 6; i++) {
    changerJour(1);
    const neuf = E.etat.aValider.filter((it) => !it.fait).map((it) => it.id + '@' + it.j);
    jours.push(neuf.join());
    for (const it of E.etat.aValider.filter((x) => !x.fait && x.type === 'relance')) A.valider(it.id);
  }
  assert.deepEqual(jours, ['', '', 'v-x-2@17', '', '', 'c-x@20']);
});

test("les règles d'un passage", () => {
  // Nothing waiting.
  vide('2026-10-12');
  boucle('ouverture');
  assert.equal(derniere().texte, `<b>Passage</b>${NB}: 0 devis vérifié. Rien à relancer aujourd'hui.`);

  vide('2026-10-12', [
    devis('vieux', '2026-09-01'), // never followed up, already past the stop: its first follow-up first
    devis('offert', '2026-09-01', { premiereProposee: '2026-09-06' }), // offered once, postponed since: close
    devis('futur', '2026-10-20'), // sent after the day: nothing
    devis('balise', '2026-10-01', { client: 'A <b>&</b> "B"' }),
    devis('reporte', '2026-10-01', { reporteJusqu: '2026-10-14' }),
    devis('deux', '2026-10-01', { relances: [{ n: 1, jour: '2026-10-05' }, { n: 2, jour: '2026-10-10' }] }),
    devis('tot', '2026-09-27', { relances: [{ n: 1, jour: '2026-10-10' }] }), // j 15, first 2 days ago
    devis('rep', '2026-10-01', { statut: 'rappeler' }),
  ]);
  boucle('ouverture');
  assert.deepEqual(ids(), ['v-vieux-1', 'v-balise-1', 'c-offert']);
  assert.equal(derniere().texte, `<b>Passage</b>${NB}: 7 devis vérifiés. 2 relances préparées`
    + ' (Client vieux, A &lt;b&gt;&amp;&lt;/b&gt; &quot;B&quot;). 1 à classer après J+20 (Client offert).');
  // An open item keeps its quote out of every later pass, however long it waits.
  changerJour(30);
  assert.equal(E.etat.aValider.filter((it) => it.devisId === 'balise').length, 1);
  // The postponed quote comes back on its day itself.
  vide('2026-10-13', [devis('reporte', '2026-10-01', { reporteJusqu: '2026-10-14' })]);
  boucle('ouverture');
  assert.deepEqual(ids(), []);
  changerJour(1);
  assert.deepEqual(ids(), ['v-reporte-1']);
});

test("les égalités gardent l'ordre de la liste ; les relances avant les propositions de classement ; les passages d'un même jour gardent les éléments faits", () => {
  vide('2026-10-12', [devis('a', '2026-10-05'), devis('b', '2026-09-01', { premiereProposee: '2026-09-06' }),
    devis('c', '2026-10-05'), devis('d', '2026-10-02')]);
  boucle('ouverture');
  assert.deepEqual(ids(), ['v-d-1', 'v-a-1', 'v-c-1', 'c-b']);
  A.valider('v-a-1');
  boucle('ouverture');
  boucle('ouverture');
  assert.ok(E.etat.aValider.find((it) => it.id === 'v-a-1').fait);
  assert.equal(E.etat.journal.filter((l) => l.type === 'boucle').length, 3);
  horloge.jour = '2026-10-13';
  boucle('ouverture');
  assert.equal(E.etat.aValider.find((it) => it.id === 'v-a-1'), undefined);
});

test('des délais plus courts dans les réglages préparent les relances devenues dues ; un brouillon intact prend la nouvelle signature, un brouillon modifié reste', () => {
  vide('2026-10-12', [devis('a', '2026-10-05'), devis('b', '2026-10-09')]);
  boucle('ouverture');
  E.etat.aValider[0].canal = 'sms';
  A.sauverReglages({ signature: '  Paul  ', r1: 3, r2: 10, arret: 15 });
  assert.deepEqual(ids(), ['v-a-1', 'v-b-1']);
  assert.ok(E.etat.aValider[0].texte.endsWith('\nPaul'));
  assert.equal(E.etat.aValider[0].canal, 'sms');
  A.changerTexte('v-a-1', 'Mon texte');
  A.sauverReglages({ signature: 'Pierre', r1: 3, r2: 10, arret: 15 });
  assert.equal(E.etat.aValider[0].texte, 'Mon texte');
  assert.equal(E.etat.aValider[0].avis, 'reglages');
  assert.ok(E.etat.aValider[1].texte.endsWith('\nPierre'));
  assert.equal(E.etat.reglages.signature, 'Pierre');
});

test('le passage garde son propre jour et sa propre heure ; les lignes suivantes du jour ne les déplacent pas', () => {
  vide('2026-10-12', [devis('x', '2026-10-06', { client: 'Passage du Commerce' })]);
  boucle('ouverture');
  assert.deepEqual([E.etat.derniereBoucle, E.etat.derniereBoucleHeure], ['2026-10-12', '09:00']);
  horloge.heure = '16:45';
  A.plusTard('v-x-1');
  assert.match(derniere().texte, /^Relance de Passage du Commerce reportée/);
  assert.deepEqual([E.etat.derniereBoucle, E.etat.derniereBoucleHeure], ['2026-10-12', '09:00']);
  horloge.heure = '07:00';
  changerJour(1);
  assert.deepEqual([E.etat.derniereBoucle, E.etat.derniereBoucleHeure], ['2026-10-13', '07:00']);
});

// The pass leaves each text to be drafted when first read; whenever that is,
// it is the text drafted from the quote and settings as they were at the pass.
test('un message rédigé après coup est celui du passage', () => {
  const lire = (s) => JSON.parse(JSON.stringify(s));
  const cas = [
    ['lu tout de suite', () => {}],
    ['le devis et les réglages changés sur place avant la lecture', (s) => {
      Object.assign(s.devis[0], { client: 'Mme Autre', objet: 'Autre chose', montant: 9, dateEnvoi: '2026-10-01' });
      Object.assign(s.reglages, { signature: 'Quelqu\'un d\'autre' });
    }],
  ];
  let attendu = null;
  for (const [nom, changer] of cas) {
    const s = vide('2026-10-12', [devis('d1', '2026-10-06', { client: 'M. Martin', objet: 'Cuisine' })]);
    s.reglages.signature = 'Jean Dupont';
    boucle('ouverture');
    changer(s);
    const texte = lire(E.etat).aValider[0].texte;
    assert.match(texte, /^Bonjour M\. Martin,/, nom);
    assert.match(texte, /\(cuisine\)/, nom);
    assert.match(texte, /Jean Dupont$/, nom);
    attendu ??= texte;
    assert.equal(texte, attendu, nom);
    assert.equal(E.etat.aValider[0].texte, texte, nom);
  }
  // A text the user writes before the draft was read is his.
  vide('2026-10-12', [devis('d1', '2026-10-06')]);
  boucle('ouverture');
  assert.equal(A.changerTexte('v-d1-1', 'Mon texte'), true);
  assert.deepEqual(lire(E.etat).aValider[0], { ...lire(E.etat).aValider[0], texte: 'Mon texte', modifie: true });
});
