// Generated bad input: the import must read any text without throwing and
// leave a state every operation can work on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, stocke } from './kit.mjs';

const E = await import('../../outils/relances/etat.js');
const F = await import('../../outils/relances/fichiers.js');
const { boucle } = await import('../../outils/relances/boucle.js');

// A small seeded generator, so a failure can be replayed.
function hasard(graine) {
  let s = graine >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ENTETES = ['client', 'Nom', 'Société', 'montant', 'Montant TTC (€)', 'prix', 'HT', "Date d'envoi", 'date_envoi',
  'Envoyé le', 'date', 'E-mail', 'courriel', 'Téléphone', 'Tél.', 'N° du devis', 'N°', 'ref', 'Objet', 'Libellé', '', 'x', '"'];
const CELLULES = ['Mme Martin', '', ' ', '4 200,00', '1.234,56', '12 €', 'abc', '1e999', '-3', '02/10/2026', '2/10/26',
  '2026-10-02', '31/02/2026', '45/13/2026', 'a@example.com', '06 12 34 56 78', '"', '""', '"a;b"', 'x"y', '\ud800',
  '<b>gras</b>', '&amp;', 'é\u00a0è', '\u2028', '\ufeff', 'toString', '__proto__', 'constructor'];

function genererCSV(alea) {
  const pick = (t) => t[Math.floor(alea() * t.length)];
  const sep = pick([';', ',', '\t', '|', ' ']);
  const fin = pick(['\n', '\r\n', '\r']);
  const lignes = [];
  const nCols = 1 + Math.floor(alea() * 9);
  lignes.push(Array.from({ length: nCols }, () => pick(ENTETES)).join(sep));
  const nLignes = Math.floor(alea() * 12);
  for (let i = 0; i < nLignes; i++) {
    if (alea() < 0.15) { lignes.push(pick(['', '   ', sep + sep])); continue; }
    const cols = Array.from({ length: Math.floor(alea() * (nCols + 3)) }, () => {
      let c = pick(CELLULES);
      if (alea() < 0.2) c = '"' + c.replace(/"/g, '""') + (alea() < 0.9 ? '"' : '');
      if (alea() < 0.01) c = 'x'.repeat(100000 + Math.floor(alea() * 100000));
      if (alea() < 0.05) c += pick([';', ',', '\n', '\r', '\t']);
      return c;
    });
    lignes.push(cols.join(sep));
  }
  let t = lignes.join(fin);
  if (alea() < 0.3) t = '\ufeff' + t;
  if (alea() < 0.1) t = t.slice(0, Math.floor(alea() * t.length));
  if (alea() < 0.05) t = Array.from({ length: 50 }, () => String.fromCharCode(Math.floor(alea() * 0x10000))).join('');
  return t;
}

test('1,000 generated CSV texts never throw and leave a sound state', () => {
  const alea = hasard(20261012);
  for (let i = 0; i < 1000; i++) {
    remettre();
    E.remplacerEtat(i % 3 ? E.etatVide() : E.etatExemple('2026-10-12'));
    const avant = E.etat.devis.length;
    const texte = genererCSV(alea);
    let r;
    assert.doesNotThrow(() => { r = F.importerCSV(texte); }, `texte n° ${i}`);
    assert.ok(Number.isInteger(r.ajoutes) && Array.isArray(r.erreurs), `n° ${i}`);
    assert.ok(r.erreurs.every((e) => /^ligne \d+ (sans client|montant illisible|date illisible \(attendu 02\/10\/2026\))$/.test(e)), `n° ${i}`);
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
    }
    assert.doesNotThrow(() => { boucle('ouverture'); F.texteExport(); });
  }
});
