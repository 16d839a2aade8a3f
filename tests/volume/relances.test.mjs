// Thousands of quotes and rows: ids found through the index, a pass line that
// stays short, a journal bounded in the record, typing written at the pause,
// and the size limits of an import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, stocke } from '../node/relances/kit.mjs';

import * as E from '../../outils/relances/etat.js';
import { boucle } from '../../outils/relances/boucle.js';
import * as A from '../../outils/relances/actions.js';
import * as C from '../../outils/relances/commandes.js';

const NB = '\u00a0';
const devis = (i, plus = {}) => ({
  id: 'd' + i, numero: '', client: 'Client ' + i, objet: 'Travaux', montant: 100, dateEnvoi: '2026-10-01',
  email: 'c' + i + '@example.com', tel: '', canal: 'email', statut: 'attente', relances: [], ...plus,
});
function etatDe(n) {
  remettre();
  const s = E.remplacerEtat(E.etatVide());
  for (let i = 0; i < n; i++) s.devis.push(devis(i));
  return s;
}

test('la boucle sur des milliers de devis nomme dix clients et compte les autres', () => {
  const s = etatDe(4580);
  boucle('ouverture');
  assert.equal(s.aValider.length, 4580);
  const noms = Array.from({ length: 10 }, (_, i) => 'Client ' + i).join(', ');
  assert.equal(s.journal.at(-1).texte, `<b>Passage</b>${NB}: 4580 devis vérifiés. 4580 relances préparées`
    + ` (${noms}, … et 4${NB}570 autres).`);
  // Eleven names: one other, in the singular; ten: all named.
  etatDe(11);
  boucle('ouverture');
  assert.match(E.etat.journal.at(-1).texte, /\(Client 0, .*, Client 9, … et 1 autre\)\.$/);
  etatDe(10);
  boucle('ouverture');
  assert.match(E.etat.journal.at(-1).texte, /\(Client 0, .*, Client 9\)\.$/);
  // Close proposals are counted the same way.
  const vieux = etatDe(0);
  for (let i = 0; i < 12; i++) vieux.devis.push(devis(i, { dateEnvoi: '2026-09-01', premiereProposee: '2026-09-06' }));
  boucle('ouverture');
  assert.match(E.etat.journal.at(-1).texte, /12 à classer après J\+20 \(Client 0, .*, Client 9, … et 2 autres\)\.$/);
});

test("135 000 devis dus d'un coup : la boucle ajoute chaque élément sans déborder la pile", () => {
  // Old enough to be closed, so that the pass drafts nothing and stays quick.
  for (const d of etatDe(135000).devis) Object.assign(d, { dateEnvoi: '2026-09-01', premiereProposee: '2026-09-06' });
  boucle('ouverture');
  assert.equal(E.etat.aValider.length, 135000);
  assert.equal(E.etat.aValider.at(-1).id, 'c-d134999');
});

test('devis et éléments retrouvés par id pendant que les listes changent', () => {
  const s = etatDe(3);
  boucle('ouverture');
  assert.equal(E.devisPar('d1'), s.devis[1]);
  assert.equal(E.itemPar('v-d2-1').devisId, 'd2');
  s.devis.push(devis(9));
  assert.equal(E.devisPar('d9'), s.devis[3]);
  A.supprimerDevis('d1');
  assert.equal(E.devisPar('d1'), undefined);
  assert.equal(E.itemPar('v-d1-1'), undefined);
  assert.equal(E.devisPar('d2'), E.etat.devis[1]);
  // A done close proposal and an open one of the same id, on one day: the
  // done one is found first, the open one by ouvertPar.
  E.etat.aValider = [
    { id: 'c-d2', type: 'classer', devisId: 'd2', fait: { jour: '2026-10-12', heure: '09:00', action: 'classe' } },
    { id: 'c-d2', type: 'classer', devisId: 'd2' },
  ];
  assert.equal(E.itemPar('c-d2'), E.etat.aValider[0]);
  assert.equal(E.ouvertPar('c-d2'), E.etat.aValider[1]);
  // An element replaced in place is not taken for the old one.
  E.etat.devis[0] = devis(7);
  assert.equal(E.devisPar('d0'), undefined);
  assert.equal(E.devisPar('d7'), E.etat.devis[0]);
});

test('le journal garde ses 500 dernières lignes, en mémoire et dans le stockage', () => {
  const s = etatDe(1);
  for (let i = 0; i < 520; i++) E.noter('boucle', 'ligne ' + i);
  assert.equal(s.journal.length, 500);
  assert.equal(s.journal[0].texte, 'ligne 20');
  boucle('ouverture');
  assert.equal(s.journal.length, 500);
  assert.match(s.journal.at(-1).texte, /^<b>Passage/);
  C.agir();
  assert.equal(stocke().journal.length, 500);
  // A loaded or restored record longer than that keeps its last lines.
  const long = { ...E.etatVide(), journal: Array.from({ length: 800 }, (_, i) => ({ jour: '2026-10-12', heure: '09:00', type: 'boucle', texte: 'l' + i })) };
  const complet = E.completer(long);
  assert.equal(complet.journal.length, 500);
  assert.equal(complet.journal[0].texte, 'l300');
});

test("la frappe est dans l'état aussitôt et écrite à la pause, ou plus tôt sur demande", (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  etatDe(1);
  boucle('ouverture');
  C.agir();
  const ecrits = journal.ecrits;
  for (const texte of ['B', 'Bo', 'Bon']) {
    C.changerTexte('v-d0-1', texte);
    t.mock.timers.tick(300);
  }
  assert.equal(E.etat.aValider[0].texte, 'Bon');
  assert.equal(journal.ecrits, ecrits, 'aucune écriture tant que les touches arrivent');
  assert.equal(E.aEcrire(), true);
  t.mock.timers.tick(100);
  assert.equal(journal.ecrits, ecrits + 1, 'écrit 400 ms après la dernière touche');
  assert.equal(stocke().aValider[0].texte, 'Bon');
  assert.equal(E.aEcrire(), false);
  // Flushing writes what is pending once, and nothing when nothing is.
  C.changerTexte('v-d0-1', 'Bonjour');
  C.ecrireEnAttente();
  assert.equal(stocke().aValider[0].texte, 'Bonjour');
  C.ecrireEnAttente();
  t.mock.timers.tick(1000);
  assert.equal(journal.ecrits, ecrits + 2);
  // An action's save takes the pending text along and cancels the timer.
  C.changerTexte('v-d0-1', 'Bonjour !');
  C.agir();
  assert.equal(E.aEcrire(), false);
  assert.equal(stocke().aValider[0].texte, 'Bonjour !');
  t.mock.timers.tick(1000);
  assert.equal(journal.ecrits, ecrits + 3);
});

const ENTETE = 'numero;client;objet;montant;date_envoi;email;telephone';
const csv = (n, cellule = 'Pose') => [ENTETE, ...Array.from({ length: n }, (_, i) => `I-${i};Client ${i};${i ? 'Pose' : cellule};1000;12/10/2026;;`)].join('\n');

test("import jusqu'à 20 000 lignes ; au-delà, ou une cellule de plus de 10 000 caractères, tout est refusé", () => {
  const cas = [
    ['20,000 rows', csv(20000), 20000, null],
    ['20,001 rows', csv(20001), 0,
      `Fichier trop long${NB}: 20${NB}000 lignes au plus par import (celui-ci en a 20${NB}001). Découpez-le en plusieurs fichiers. Rien n'a été importé.`],
    ['a cell of 10,000 characters', csv(3, 'x'.repeat(10000)), 3, null],
    ['a cell of 10,001 characters', csv(3, 'x'.repeat(10001)), 0,
      `Ligne 2${NB}: une cellule dépasse 10${NB}000 caractères. Rien n'a été importé.`],
  ];
  for (const [nom, texte, ajoutes, refus] of cas) {
    etatDe(1);
    C.agir();
    const avant = JSON.stringify(E.etat);
    const ecrits = journal.ecrits;
    const r = C.importerCSV(texte);
    assert.equal(r.ajoutes, ajoutes, nom);
    if (refus) {
      assert.deepEqual(journal.toasts.at(-1), { texte: refus, duree: 4200 }, nom);
      assert.equal(JSON.stringify(E.etat), avant, nom);
      assert.equal(journal.ecrits, ecrits, nom);
    } else {
      assert.equal(E.etat.devis.length, 1 + ajoutes, nom);
    }
  }
});

test("135 000 lignes sont refusées avant que rien n'entre dans l'état", () => {
  etatDe(0);
  const r = C.importerCSV(csv(135000));
  assert.equal(r.ajoutes, 0);
  assert.match(r.refus, new RegExp(`celui-ci en a 135${NB}000`));
  assert.equal(E.etat.devis.length, 0);
});

test("l'import et la restauration par tranches : le même résultat, avec leur progression", async () => {
  etatDe(0);
  const parts = [];
  const r = await C.importerCSVSuivi(csv(3000), (part, ecoule) => parts.push([part, ecoule]));
  assert.deepEqual([r.ajoutes, E.etat.devis.length], [3000, 3000]);
  assert.ok(parts.length >= 1);
  assert.equal(parts.at(-1)[0], 1);
  for (let i = 1; i < parts.length; i++) assert.ok(parts[i][0] >= parts[i - 1][0] && parts[i][1] >= parts[i - 1][1]);
  const sauvegarde = JSON.stringify(E.etat);
  etatDe(0);
  assert.equal(await C.restaurer(), null, 'aucun fichier choisi');
  E.remplacerEtat(E.etatVide());
  const vus = [];
  const kit = globalThis.Elv;
  const choisir = kit.choisirFichier;
  kit.choisirFichier = async () => ({ texte: sauvegarde });
  try {
    assert.equal(await C.restaurer((part) => vus.push(part)), true);
  } finally {
    kit.choisirFichier = choisir;
  }
  assert.equal(E.etat.devis.length, 3000);
  assert.equal(vus.at(-1), 1);
});

test("des milliers de lignes dans la même milliseconde reçoivent des milliers d'id", () => {
  etatDe(0);
  const lignes = ['client;montant;date'];
  for (let i = 0; i < 5000; i++) lignes.push(`C${i};${i};02/10/2026`);
  const maintenant = Date.now;
  Date.now = () => 1790000000000;
  try {
    C.importerCSV(lignes.join('\n'));
    C.importerCSV(lignes.join('\n'));
  } finally {
    Date.now = maintenant;
  }
  assert.equal(E.etat.devis.length, 10000);
  assert.equal(new Set(E.etat.devis.map((q) => q.id)).size, 10000);
});
