// One check of every record read from elsewhere (a backup, the host's file,
// the storage): values the tool never writes are refused or repaired before
// anything changes, so that no later pass, draw, export or save throws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { remettre, journal, stocke, ecran } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as F from '../../../outils/relances/fichiers.js';
import * as C from '../../../outils/relances/commandes.js';
import { boucle } from '../../../outils/relances/boucle.js';
import { verifierRecord, SCHEMA, REVISION_MAX } from '../../../outils/relances/schema.js';

const REFUS = "Ce fichier n'est pas une sauvegarde des relances.";
const piege = { toString: 1 };
const profond = (n, feuille = 1) => {
  let t = JSON.stringify(feuille);
  for (let i = 0; i < n; i++) t = '[' + t + ']';
  return t;
};

// A record the tool could have written, with one of each kind of element.
function modele() {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  E.etat.aValider[0].fait = { jour: '2026-10-12', heure: '09:00', action: 'envoi', canal: 'email' };
  return JSON.parse(JSON.stringify(E.etat));
}
const MODELE = modele();

// Everything the tool does with a state it holds, none of which may throw.
function utiliser() {
  E.totalAttente();
  E.jour();
  for (const l of E.etat.journal) E.htmlJournal(l);
  F.texteExport();
  F.texteSauvegarde();
  JSON.stringify(E.etat);
  boucle('ouverture');
  C.verifierJour();
  JSON.stringify(E.etat);
}

// `chemin` in a copy of the model set to `valeur`.
function avec(chemin, valeur) {
  const r = JSON.parse(JSON.stringify(MODELE));
  const cles = chemin.split('.');
  let o = r;
  for (const c of cles.slice(0, -1)) o = o[c];
  o[cles.at(-1)] = valeur;
  return r;
}

test("des valeurs que l'outil n'écrit jamais : le record est refusé, ou réparé pour que rien ne lève d'erreur", () => {
  const cas = [
    // [what, record, refused?, check of the repaired state]
    ['a journal type that is an object', { devis: [], journal: [{ type: piege }] }, false, (e) => assert.deepEqual(e.journal, [])],
    ['a journal line\'s day, time and text', avec('journal.0.jour', piege), false, (e) => assert.equal(e.journal.length, MODELE.journal.length - 1)],
    ['a journal line\'s time', avec('journal.1.heure', piege), false, (e) => assert.equal(e.journal.length, MODELE.journal.length - 1)],
    ['a journal line\'s text', avec('journal.2.texte', [1]), false, (e) => assert.equal(e.journal.length, MODELE.journal.length - 1)],
    ...['r1', 'r2', 'arret'].map((c) => [`the setting ${c}`, avec('reglages.' + c, piege), false,
      (e) => assert.equal(e.reglages[c], { r1: 5, r2: 12, arret: 20 }[c])]),
    ['the signature', avec('reglages.signature', piege), false, (e) => assert.equal(e.reglages.signature, '')],
    ['a status', avec('devis.0.statut', piege), true],
    ['an amount', avec('devis.0.montant', piege), true],
    ['an amount that is a list', avec('devis.0.montant', [1]), true],
    ['an answer\'s day', avec('devis.7.reponse.jour', piege), false, (e) => assert.equal('reponse' in e.devis[7], false)],
    ['an item\'s n', avec('aValider.1.n', piege), false, (e) => assert.equal(e.aValider.length, MODELE.aValider.length - 1)],
    ['a done time', avec('aValider.0.fait.heure', piege), false, (e) => assert.equal(e.aValider.length, MODELE.aValider.length - 1)],
    ['a sent follow-up\'s number', avec('devis.1.relances.0.n', '1'), false, (e) => assert.deepEqual(e.devis[1].relances, [])],
    ['a revision past the safe range', avec('revision', 2 ** 53), true],
    ['a negative revision', avec('revision', -1), true],
    ['a revision in text', avec('revision', '7'), true],
    ['the largest safe revision', avec('revision', REVISION_MAX), false, (e) => assert.ok(E.etat === e && e.devis.length === MODELE.devis.length)],
    ['a client that is a list', avec('devis.0.client', ['Mme Lefèvre']), true],
  ];
  for (const [quoi, record, refuse, verifier] of cas) {
    const texte = JSON.stringify(record);
    remettre();
    E.remplacerEtat(E.etatVide());
    const avant = JSON.stringify(E.etat);
    let ok;
    assert.doesNotThrow(() => { ok = C.restaurerSauvegarde(texte); }, quoi);
    assert.equal(ok, !refuse, quoi);
    if (refuse) {
      assert.equal(JSON.stringify(E.etat), avant, quoi);
      assert.equal(stocke(), undefined, quoi);
      assert.deepEqual(journal.toasts.map((t) => t.texte), [REFUS], quoi);
      continue;
    }
    verifier(E.etat);
    assert.deepEqual(stocke(), E.etat, quoi);
    assert.doesNotThrow(utiliser, quoi);
  }
});

test("une valeur imbriquée sur 100 000 niveaux n'atteint jamais l'état", () => {
  const n = 100000;
  const textes = [
    `{"devis":[],"autre":${profond(n)}}`,
    `{"devis":[],"reglages":{"modeles":${profond(n)}}}`,
    `{"devis":[],"journal":[{"jour":"2026-10-12","heure":"09:00","type":"boucle","texte":"x","note":${profond(n)}}]}`,
    `{"devis":[{"id":"d1","client":"A","pdf":${profond(n)}}]}`,
    `{"devis":[],"reglages":{"signature":${profond(n, 'x')}}}`,
  ];
  for (const texte of textes) {
    remettre();
    E.remplacerEtat(E.etatVide());
    assert.doesNotThrow(() => C.restaurerSauvegarde(texte), texte.slice(0, 60));
    assert.doesNotThrow(() => JSON.stringify(E.etat), texte.slice(0, 60));
    assert.doesNotThrow(utiliser, texte.slice(0, 60));
    // Kept by the start-up as well.
    remettre();
    localStorage.setItem('elvarin.relances', texte);
    assert.doesNotThrow(() => { E.charger(); utiliser(); }, texte.slice(0, 60));
  }
});

test('le plan de relance, le PDF et les rappels gardent leurs champs ; une mauvaise sorte de valeur y part, jamais le record', () => {
  const r = avec('reglages.modeles', { r1: { sujet: 'Devis {numero}', email: 'Bonjour {client}' } });
  r.reglages.canaux = { r1: 'email', r2: null };
  r.aValider.push({ id: 'r-d2', type: 'rappel', devisId: 'd2', texte: 'Rappeler', canal: 'email', modifie: false });
  const v2 = verifierRecord({ ...JSON.parse(JSON.stringify(r)),
    reglages: { ...r.reglages, modeles: { r1: { email: { toString: 1 } } }, canaux: 'sms' } });
  assert.equal(v2.ok, true);
  assert.deepEqual([v2.record.reglages.modeles, v2.record.reglages.canaux], [undefined, undefined]);
  const bad = JSON.parse(JSON.stringify(r));
  bad.devis[0].salutation = ['Madame'];
  bad.devis[0].pdf = { nom: 1 };
  const v3 = verifierRecord(bad);
  assert.equal(v3.ok, true);
  assert.deepEqual([v3.record.devis[0].salutation, v3.record.devis[0].pdf], [undefined, undefined]);

  r.devis[0].salutation = 'Madame';
  r.devis[0].pdf = { nom: 'devis.pdf' };
  r.devis[1].relances[0].texte = 'Bonjour';
  r.devis[7].reponse.note = 'Signé';
  r.dernierPassage = '2026-10-12T09:00';
  const v = verifierRecord(r);
  assert.equal(v.ok, true);
  assert.deepEqual(v.record.reglages.modeles, r.reglages.modeles);
  assert.deepEqual(v.record.reglages.canaux, r.reglages.canaux);
  assert.deepEqual(v.record.aValider.at(-1), r.aValider.at(-1));
  assert.deepEqual(v.record.devis[0].pdf, { nom: 'devis.pdf' });
  assert.equal(v.record.devis[0].salutation, 'Madame');
  assert.equal(v.record.devis[1].relances[0].texte, 'Bonjour');
  assert.equal(v.record.devis[7].reponse.note, 'Signé');
  assert.equal(v.record.dernierPassage, '2026-10-12T09:00');
  // An own "__proto__" key never becomes a prototype.
  const p = verifierRecord(JSON.parse('{"devis":[{"id":"d1","__proto__":{"client":["x"]}}],"__proto__":{"devis":1}}'));
  assert.equal(p.ok, true);
  assert.equal(Object.getPrototypeOf(p.record), Object.prototype);
  assert.equal(Object.hasOwn(p.record.devis[0], '__proto__'), false);
  // The table is what the lead extends: every kind it names exists.
  for (const table of Object.values(SCHEMA)) {
    for (const regle of Object.values(table)) for (const k of [regle.objet, regle.liste]) if (k) assert.ok(SCHEMA[k], k);
  }
});

// Any JSON value, objects with a toString among them, nested a little.
const valeurs = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.constant({ toString: 1 }),
  fc.constant({ valueOf: {} }),
  fc.constantFrom(2 ** 53, -1, 1e308, '', '2026-02-31', 'constructor', '__proto__'),
).map((v) => structuredClone(v));
// A path into the model, to its real keys and past them.
const chemins = fc.array(fc.oneof(fc.constantFrom(...new Set(cles(MODELE))), fc.nat(9).map(String)), { minLength: 1, maxLength: 5 });
function cles(v, vus = []) {
  if (v && typeof v === 'object') for (const [k, x] of Object.entries(v)) { vus.push(k); cles(x, vus); }
  return vus;
}
// The model with a few values replaced, or deleted, at generated paths.
const casses = fc.array(fc.tuple(chemins, fc.option(valeurs, { nil: undefined })), { minLength: 1, maxLength: 4 }).map((changes) => {
  const r = JSON.parse(JSON.stringify(MODELE));
  for (const [chemin, valeur] of changes) {
    let o = r;
    for (const c of chemin.slice(0, -1)) {
      if (!o || typeof o !== 'object') break;
      if (!(c in o) || typeof o[c] !== 'object' || o[c] === null) o[c] = {};
      o = o[c];
    }
    if (!o || typeof o !== 'object') continue;
    if (valeur === undefined) delete o[chemin.at(-1)];
    else o[chemin.at(-1)] = valeur;
  }
  return JSON.stringify(r);
});

test('10 000 sauvegardes et records stockés abîmés générés : aucune erreur ne sort de la restauration ni du démarrage, rien de changé en cas de refus', () => {
  let refuses = 0;
  fc.assert(fc.property(casses, (texte) => {
    // The restore.
    remettre();
    E.remplacerEtat(E.etatExemple('2026-10-12'));
    const avant = JSON.stringify(E.etat);
    let ok;
    assert.doesNotThrow(() => { ok = C.restaurerSauvegarde(texte); });
    if (!ok) {
      refuses++;
      assert.equal(JSON.stringify(E.etat), avant);
      assert.equal(stocke(), undefined);
      assert.equal(ecran.length, 0);
    } else {
      assert.deepEqual(stocke(), JSON.parse(JSON.stringify(E.etat)));
      utiliser();
    }
    // The start from the same text in the storage.
    remettre();
    localStorage.setItem('elvarin.relances', texte);
    E.charger();
    utiliser();
  }), { numRuns: 10000, seed: 20261215 });
  // Both outcomes were met often enough to mean something.
  assert.ok(refuses > 20 && refuses < 9950, String(refuses));
});

// Parts that pass are taken as they are, the others copied and repaired: both
// ways must agree, so a record the check gave back passes again unchanged; and
// the value read is left as it was, through the start's own completion too.
test('records abîmés générés : le record vérifié passe de nouveau tel quel, la valeur lue reste intacte', () => {
  // With a simulated day, nothing in the model is repaired: it passes whole.
  const intact = fc.constant(JSON.stringify({ ...MODELE, decalage: 3 }));
  fc.assert(fc.property(fc.oneof(casses, intact), fc.boolean(), (texte, souple) => {
    const lu = JSON.parse(texte);
    const v = verifierRecord(lu, { souple });
    assert.equal(JSON.stringify(lu), texte);
    if (!v.ok) return;
    assert.notEqual(v.record, lu);
    const encore = verifierRecord(v.record, { souple });
    assert.ok(encore.ok);
    assert.equal(JSON.stringify(encore.record), JSON.stringify(v.record));
    remettre();
    const complet = E.completer(lu, { souple });
    if (complet) complet.devis.push({ id: 'ajout' });
    complet?.journal.push('ajout');
    assert.equal(JSON.stringify(lu), texte);
  }), { numRuns: 2000, seed: 20261216 });
});

test('un record stocké garde ses devis lisibles, dans leur ordre, quand certains ne le sont pas', () => {
  const bon = (i) => ({ ...MODELE.devis[0], id: `d${i}`, client: `Client ${i}`, inconnu: i });
  const abime = (i) => ({ ...bon(i), montant: { euros: 1 } });
  const cas = [
    ['le premier abîmé', [abime(0), bon(1), bon(2)]],
    ['celui du milieu', [bon(0), abime(1), bon(2)]],
    ['le dernier, et un qui n\'est pas un objet', [bon(0), bon(1), 'devis', abime(3)]],
    ['tous', [abime(0), abime(1)]],
    ['aucun', [bon(0), bon(1)]],
  ];
  for (const [nom, devis] of cas) {
    const lus = devis.filter((d) => typeof d === 'object' && typeof d.montant === 'number');
    const souple = verifierRecord({ ...MODELE, devis }, { souple: true });
    const strict = verifierRecord({ ...MODELE, devis: lus });
    assert.ok(souple.ok && strict.ok, nom);
    // The same record, key for key and in the same order, as if only those quotes had been stored.
    assert.equal(JSON.stringify(souple.record), JSON.stringify(strict.record), nom);
    assert.deepEqual(souple.record.devis.map((d) => d.id), lus.map((d) => d.id), nom);
  }
});
