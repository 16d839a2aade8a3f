// Generated bad input: the import must read any text without throwing and
// leave a state every operation can work on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, stocke } from '../node/relances/kit.mjs';

import * as E from '../../outils/relances/etat.js';
import * as F from '../../outils/relances/fichiers.js';
import * as C from '../../outils/relances/commandes.js';
import { boucle } from '../../outils/relances/boucle.js';
import { hasard, genererCSV, sauvegardeCassee } from '../node/relances/hasard.mjs';

// Every reason a row may be refused for, the cell quoted where the text names it.
const REFUS_DE_LIGNE = new RegExp('^ligne \\d+ (sans client|montant illisible|montant négatif|date illisible \\(attendu 02/10/2026\\)'
  + "|date d'envoi après aujourd'hui|(montant (illisible|ambigu|trop élevé)|adresse e-mail incorrecte|numéro de téléphone incorrect) .*"
  + '|relance par (e-mail|WhatsApp) sans (adresse e-mail|numéro de téléphone))$', 's');

test("1 000 textes CSV générés ne lèvent jamais d'erreur et laissent un état sain", () => {
  const alea = hasard(20261012);
  for (let i = 0; i < 1000; i++) {
    remettre();
    E.remplacerEtat(i % 3 ? E.etatVide() : E.etatExemple('2026-10-12'));
    const avant = E.etat.devis.length;
    const texte = genererCSV(alea);
    let r;
    assert.doesNotThrow(() => { r = C.importerCSV(texte); }, `texte n° ${i}`);
    assert.ok(Number.isInteger(r.ajoutes) && Array.isArray(r.erreurs), `n° ${i}`);
    assert.ok(r.erreurs.every((e) => REFUS_DE_LIGNE.test(e)), `n° ${i} : ${r.erreurs.find((e) => !REFUS_DE_LIGNE.test(e))}`);
    assert.equal(typeof F.messageImport(r), 'string');
    if (r.ajoutes) {
      assert.equal(E.etat.devis.length, r.ajoutes + (i % 3 ? avant : 0), `n° ${i}`);
      assert.deepEqual(stocke(), JSON.parse(JSON.stringify(E.etat)), `n° ${i}`);
    } else {
      assert.equal(E.etat.devis.length, avant, `n° ${i}`);
    }
    const ids = E.etat.devis.map((d) => d.id);
    assert.equal(new Set(ids).size, ids.length);
    for (const d of E.etat.devis) {
      assert.ok(Number.isFinite(d.montant) && /^\d{4}-\d\d-\d\d$/.test(d.dateEnvoi) && d.client, `n° ${i}`);
      if (!d.id.match(/^d\d$/)) assert.ok(d.montant >= 0 && d.dateEnvoi <= E.jour(), `n° ${i}`);
    }
    assert.doesNotThrow(() => { boucle('ouverture'); F.texteExport(); });
  }
});

test('1 000 sauvegardes générées sont refusées entières ou restaurées saines, sans plantage', () => {
  const alea = hasard(1012);
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  const modele = JSON.parse(JSON.stringify(E.etat));
  let restaures = 0;
  for (let i = 0; i < 1000; i++) {
    const texte = sauvegardeCassee(alea, modele);
    remettre();
    E.remplacerEtat(E.etatVide());
    let ok;
    assert.doesNotThrow(() => { ok = C.restaurerSauvegarde(texte); }, `n° ${i}`);
    if (!ok) {
      assert.deepEqual([stocke(), E.etat.devis.length], [undefined, 0], `n° ${i}`);
      continue;
    }
    restaures++;
    const s = stocke();
    assert.deepEqual(s, JSON.parse(JSON.stringify(E.etat)), `n° ${i}`);
    assert.ok([s.devis, s.aValider, s.journal].every(Array.isArray), `n° ${i}`);
    assert.doesNotThrow(() => {
      E.totalAttente();
      E.jour();
      for (const l of E.etat.journal) E.htmlJournal(l);
      F.texteExport();
      boucle('ouverture');
    }, `n° ${i}`);
  }
  // Both outcomes were met often enough to mean something.
  assert.ok(restaures > 100 && restaures < 900, String(restaures));
});
