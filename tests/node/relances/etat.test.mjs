import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, ecran, stocke, horloge } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import { verifierJour } from '../../../outils/relances/commandes.js';

const NB = '\u00a0';
const ranger = (v) => localStorage.setItem('elvarin.relances', typeof v === 'string' ? v : JSON.stringify(v));

test("chargement : rien d'utilisable de stocké donne l'exemple du jour, non enregistré", () => {
  for (const stocke of [undefined, 'pas du json', 'null', '[]', '{"devis":"x"}', '{"aValider":[]}']) {
    remettre({ jour: '2026-10-12' });
    if (stocke !== undefined) ranger(stocke);
    journal.ecrits = 0;
    E.charger();
    assert.deepEqual(E.etat, E.etatExemple('2026-10-12'), String(stocke));
    assert.equal(E.etat.exemple, true);
    assert.deepEqual(E.etat.aValider, []);
    assert.equal(journal.ecrits, 0);
  }
});

test('le chargement complète les réglages et répare les listes', () => {
  remettre({ jour: '2026-10-12' });
  ranger({ version: 1, devis: [], reglages: { signature: 'Moi', r1: 4, r2: 9, theme: 'x' }, decalage: 3, derniereBoucle: '2026-10-15', autre: 1 });
  E.charger();
  assert.deepEqual(E.etat.reglages, { signature: 'Moi', r1: 4, r2: 9, arret: 20, theme: 'x' });
  assert.equal(E.jour(), '2026-10-15');
  assert.equal(E.etat.autre, 1);
  assert.deepEqual([E.etat.aValider, E.etat.journal, E.etat.filtre], [[], [], 'cours']);
  // Entries that are not quote records are left out rather than losing the user's quotes.
  ranger({ devis: [{ id: 'd1', client: 'A' }, 3, null, { client: 'sans id' }], aValider: 'x', journal: null });
  E.charger();
  assert.deepEqual(E.etat.devis, [{ id: 'd1', client: 'A', relances: [] }]);
  assert.deepEqual([E.etat.aValider, E.etat.journal], [[], []]);
});

test("l'exemple selon son jour", () => {
  const s = E.etatExemple('2026-10-12');
  assert.deepEqual(Object.keys(s), ['version', 'exemple', 'reglages', 'decalage', 'derniereBoucle', 'filtre', 'devis', 'aValider', 'journal']);
  assert.deepEqual(s.devis.slice(0, 8).map((d) => [d.id, d.dateEnvoi, d.relances.map((r) => r.jour).join()]), [
    ['d1', '2026-10-06', ''], ['d2', '2026-09-29', '2026-10-04'], ['d3', '2026-10-07', ''],
    ['d4', '2026-09-20', '2026-09-25,2026-10-02'], ['d5', '2026-10-09', ''], ['d6', '2026-10-11', ''],
    ['d7', '2026-10-03', '2026-10-08'], ['d8', '2026-09-26', '2026-10-01'],
  ]);
  assert.deepEqual(s.devis.filter((d) => d.reponse).map((d) => [d.id, d.reponse.jour]).slice(0, 3),
    [['d8', '2026-10-05'], ['d9', '2026-09-06'], ['d10', '2026-08-29']]);
  // The older quotes, all decided more than a month before J, their follow-ups
  // before their answer, leave the first morning's screen and pass alone.
  const anciens = s.devis.slice(8);
  assert.equal(anciens.length, 11);
  for (const d of anciens) {
    assert.ok(['accepte', 'refuse', 'classe'].includes(d.statut), d.id);
    assert.ok(Elv.ecartJours(d.reponse.jour, '2026-10-12') > 30, d.id);
    assert.ok(d.relances.every((r) => r.jour <= d.reponse.jour && r.jour > d.dateEnvoi), d.id);
  }
  const adresses = s.devis.map((d) => d.email).filter(Boolean);
  assert.equal(new Set(adresses).size, adresses.length);
  // Reserved example domains only: nothing can ever be sent to a real person.
  for (const a of adresses) assert.match(a, /@(example\.(com|net|org)|[a-z]+\.example)$/);
  assert.equal(s.journal[3].texte, 'Boulangerie Caron : accepté (1 040 €).');
  assert.deepEqual(s.journal.map((l) => l.jour), ['2026-10-01', '2026-10-02', '2026-10-04', '2026-10-05', '2026-10-08']);
  assert.ok(s.journal.every((l) => !('html' in l)));
  // Built anew each time: changing one leaves the next untouched.
  s.devis[0].client = 'changé';
  assert.equal(E.etatExemple('2026-10-12').devis[0].client, 'Mme Lefèvre');
});

test("le total en attente lit les montants gardés en texte d'après leur forme décimale simple", () => {
  remettre();
  const s = E.remplacerEtat(E.etatVide());
  const cas = [[2400, 2400], ['2400', 2400], ['2 400', 0], ['12.5', 12.5], ['12,5', 0], ['', 0], [null, 0], ['abc', 0], [NaN, 0]];
  for (const [m, attendu] of cas) {
    s.devis = [{ id: 'a', statut: 'attente', montant: m }, { id: 'b', statut: 'accepte', montant: 99 }];
    assert.equal(E.totalAttente(), attendu, String(m));
  }
});

test("lignes du journal : typographie sur les lignes simples ; balisage seulement tel que le passage l'écrit", () => {
  remettre({ jour: '2026-10-12', heure: '14:05' });
  E.remplacerEtat(E.etatVide()).decalage = 2;
  E.noter('boucle', 'Quoi ? « oui » : non');
  assert.deepEqual(E.etat.journal[0], { jour: '2026-10-14', heure: '14:05', type: 'boucle', texte: `Quoi${NB}? «${NB}oui${NB}»${NB}: non` });
  E.vue.heure = '09:30';
  assert.equal(E.heure(), '09:30');
  E.vue.heure = null;
  const cas = [
    [{ html: true, texte: `<b>Passage</b>${NB}: 1 devis vérifié. 1 relance préparée (M. &amp; Mme &lt;X&gt;).` },
      `<b>Passage</b>${NB}: 1 devis vérifié. 1 relance préparée (M. &amp; Mme &lt;X&gt;).`],
    [{ html: true, texte: '<b>ok</b><img src=x onerror=alert(1)><script>x()</script><B>' },
      '<b>ok</b>&lt;img src=x onerror=alert(1)&gt;&lt;script&gt;x()&lt;/script&gt;&lt;B&gt;'],
    [{ html: true, texte: '<b onclick="x">a & b</b >"\'&#39;&#x3C;&bogus' },
      '&lt;b onclick=&quot;x&quot;&gt;a &amp; b&lt;/b &gt;&quot;&#39;&#39;&#x3C;&amp;bogus'],
    [{ html: true, texte: 42 }, '42'],
    [{ html: true }, ''],
    [{ html: 'true', texte: '<b>x</b>' }, '&lt;b&gt;x&lt;/b&gt;'],
    [{ texte: '<b>x</b> & y' }, '&lt;b&gt;x&lt;/b&gt; &amp; y'],
  ];
  for (const [entree, attendu] of cas) assert.equal(E.htmlJournal(entree), attendu);
});

test('la vérification du jour : même jour rien ; tout autre jour, plus tôt compris, un passage', () => {
  remettre({ jour: '2026-10-12' });
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  assert.equal(verifierJour(), true);
  assert.equal(E.etat.journal.at(-1).texte.startsWith('<b>Passage</b>'), true);
  assert.equal(stocke().derniereBoucle, '2026-10-12');
  const lignes = E.etat.journal.length;
  ecran.length = 0;
  const ecrits = journal.ecrits;
  assert.equal(verifierJour(), false);
  assert.deepEqual([E.etat.journal.length, journal.ecrits, ecran.length], [lignes, ecrits, 0]);
  for (const jour of ['2026-10-13', '2026-10-11']) {
    horloge.jour = jour;
    assert.equal(verifierJour(), true);
    assert.equal(verifierJour(), false);
    assert.equal(E.etat.journal.length, lignes + (jour === '2026-10-13' ? 1 : 2));
    assert.equal(E.etat.derniereBoucle, jour);
  }
  // After coming back from simulated days, today's pass comes with the next check.
  E.etat.decalage = 3;
  assert.equal(verifierJour(), true);
  assert.equal(E.etat.derniereBoucle, '2026-10-14');
  E.etat.decalage = 0;
  assert.equal(verifierJour(), true);
  assert.equal(E.etat.derniereBoucle, '2026-10-11');
});

test("devis et relances retrouvés par leur identifiant, quelle que soit la façon dont les listes changent", () => {
  remettre({ jour: '2026-10-12' });
  const s = E.remplacerEtat(E.etatVide());
  const d = (id, client = id) => ({ id, client });
  const it = (id, devisId = 'a', fait = false) => ({ id, devisId, ...(fait ? { fait: { jour: '2026-10-12' } } : {}) });
  s.devis.push(d('a'), d('b'));
  assert.equal(E.devisPar('b').client, 'b');
  assert.equal(E.devisPar('z'), undefined);
  // Appended, replaced in place, and a list made anew by a filter.
  s.devis.push(d('c'));
  assert.equal(E.devisPar('c').client, 'c');
  s.devis[1] = d('b', 'b bis');
  assert.equal(E.devisPar('b').client, 'b bis');
  s.devis[0] = d('x');
  assert.equal(E.devisPar('a'), undefined);
  assert.equal(E.devisPar('x').client, 'x');
  s.devis = s.devis.filter((x) => x.id !== 'b');
  assert.equal(E.devisPar('b'), undefined);
  assert.equal(E.devisPar('c').client, 'c');
  // An id found twice: the first one, and the first open one.
  s.aValider.push(it('r', 'a', true), it('q', 'b'), it('r'));
  assert.equal(E.itemPar('r'), s.aValider[0]);
  assert.equal(E.ouvertPar('r'), s.aValider[2]);
  assert.deepEqual(E.itemsDe('a'), [s.aValider[0], s.aValider[2]]);
  s.aValider[2] = it('s');
  assert.equal(E.ouvertPar('r'), undefined);
  assert.equal(E.itemPar('s'), s.aValider[2]);
  // Items taken out through the state: the indexes follow without a new walk,
  // the second of two same ids taking the first's place, and count the places
  // after them down; what comes after is appended, or put in place of another.
  const [r1, q] = s.aValider;
  s.aValider.push(it('r'), it('t', 'b'), it('u', 'b'));
  const [, , s1, r2, t1, u1] = s.aValider;
  E.retirerItems([r1]);
  assert.deepEqual(s.aValider, [q, s1, r2, t1, u1]);
  assert.equal(E.itemPar('r'), r2);
  assert.equal(E.itemPar('u'), u1);
  assert.deepEqual(E.itemsDe('b'), [q, t1, u1]);
  E.retirerItems(E.itemsDe('b').slice(0, 2));
  assert.deepEqual(s.aValider, [s1, r2, u1]);
  assert.equal(E.itemPar('q'), undefined);
  assert.equal(E.itemPar('t'), undefined);
  assert.equal(E.itemPar('u'), u1);
  assert.deepEqual(E.itemsDe('b'), [u1]);
  const v1 = it('v', 'b');
  s.aValider.push(v1);
  assert.deepEqual(E.itemsDe('b'), [u1, v1]);
  assert.equal(E.itemPar('v'), v1);
  s.aValider[1] = it('w');
  assert.equal(E.itemPar('r'), undefined);
  assert.equal(E.itemPar('w'), s.aValider[1]);
  assert.equal(E.itemPar('v'), v1);
  // A whole new list (a record loaded) is indexed anew.
  s.aValider = [it('z', 'c')];
  assert.equal(E.itemPar('v'), undefined);
  assert.deepEqual(E.itemsDe('c'), s.aValider);
});
