import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  esc, typo, normaliser, hachage, id, copie, pluriel, majuscule,
} from '../../../outils/commun/texte.js';

const N = '\u00a0';

test("esc échappe les cinq caractères du balisage, l'esperluette d'abord", () => {
  const cas = [
    [null, ''],
    [undefined, ''],
    [0, '0'],
    [false, 'false'],
    ['&amp;', '&amp;amp;'],
    [`<a href="x" title='y'>`, '&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;'],
    ['Dupont & fils', 'Dupont &amp; fils'],
  ];
  for (const [entree, attendu] of cas) assert.equal(esc(entree), attendu, String(entree));
});

test("typo ne change en espace insécable que l'espace qui touche le signe", () => {
  const cas = [
    ['Bonjour !', `Bonjour${N}!`],
    ['« oui »', `«${N}oui${N}»`],
    ['a:b', 'a:b'],
    ['Note: x', 'Note: x'],
    ['Vraiment  ?', `Vraiment ${N}?`],
    ['Total : 3 ; fin ?', `Total${N}: 3${N}; fin${N}?`],
    [null, ''],
    [undefined, ''],
    [12, '12'],
  ];
  for (const [entree, attendu] of cas) assert.equal(typo(entree), attendu, String(entree));
  // A second pass changes nothing.
  for (const [entree] of cas) assert.equal(typo(typo(entree)), typo(entree));
});

test('normaliser replie les en-têtes pour les comparer', () => {
  const cas = [
    ['Téléphone', 'telephone'],
    ['Œuvre', 'oeuvre'],
    ['Ex æquo', 'ex aequo'],
    ['  Montant TTC (€) ', 'montant ttc'],
    ['Objet / travaux', 'objet / travaux'],
    ["Date d'envoi", 'date d envoi'],
    ['Date d\u2019envoi', 'date d envoi'],
    ['date_envoi', 'date envoi'],
    ['N° du devis', 'n du devis'],
    ['E-mail', 'e-mail'],
    ['18 m²', '18 m²'],
    ['2×3, 4.5', '2×3, 4.5'],
    [`a${N}\u202f\tb`, 'a b'],
    ['x😀y', 'x y'],
    ['ÉLAGAGE', 'elagage'],
    [0, ''],
    [null, ''],
    [NaN, ''],
    [false, ''],
    ['', ''],
  ];
  for (const [entree, attendu] of cas) assert.equal(normaliser(entree), attendu, String(entree));
});

test('hachage est FNV-1a 32 sur la première unité UTF-16 de chaque caractère', () => {
  const cas = [
    ['', 2166136261],
    ['a', 3826002220],
    ['abc', 440920331],
    ['d1:1', 2417760255],
    ['é', 1812687940],
    // Beyond U+FFFF only the high surrogate counts, once.
    ['😀', hachage('\ud83d')],
    [null, hachage('null')],
    [12, hachage('12')],
  ];
  for (const [entree, attendu] of cas) assert.equal(hachage(entree), attendu, String(entree));
  assert.equal(hachage('a😀b'), hachage('a\ud83db'));
});

test("id joint le préfixe, l'heure en base 36 et jusqu'à quatre chiffres au hasard", () => {
  const avant = Date.now();
  const valeur = id('d');
  const apres = Date.now();
  const m = /^d-([0-9a-z]+)$/.exec(valeur);
  assert.ok(m, valeur);
  const temps = avant.toString(36);
  assert.equal(m[1].length - temps.length <= 4, true);
  const lu = parseInt(m[1].slice(0, temps.length), 36);
  assert.ok(lu >= avant && lu <= apres);
  assert.match(id(), /^x-[0-9a-z]+$/);
});

test('copie est une copie profonde par JSON', () => {
  const o = { a: [1, { b: 2 }], f() {}, d: undefined };
  const c = copie(o);
  assert.deepEqual(c, { a: [1, { b: 2 }] });
  c.a[1].b = 3;
  assert.equal(o.a[1].b, 2);
  assert.equal(copie(undefined), undefined);
});

test('pluriel prend le singulier en dessous de deux, comme en français', () => {
  const cas = [[0, 'un'], [1, 'un'], [1.5, 'un'], [2, 'des'], [-2, 'des'], [-1, 'un']];
  for (const [n, attendu] of cas) assert.equal(pluriel(n, 'un', 'des'), attendu, String(n));
});

test('majuscule met le premier caractère en capitale', () => {
  const cas = [['lundi 12 octobre', 'Lundi 12 octobre'], ['été', 'Été'], ['', ''], ['1er', '1er']];
  for (const [entree, attendu] of cas) assert.equal(majuscule(entree), attendu);
});
