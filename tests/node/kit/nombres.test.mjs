import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as nombres from '../../../outils/commun/nombres.js';
import { CAS_FORMATS } from './cas-formats.mjs';

const { arrondi, lireNombre, lireMontant, sansFine } = nombres;

test('les montants et les nombres prennent la forme fr-FR avec des espaces insécables seulement', () => {
  for (const [membre, args, attendu] of CAS_FORMATS) {
    const obtenu = nombres[membre](...args);
    assert.equal(obtenu, attendu, `${membre}(${args.map(String).join(', ')})`);
    assert.doesNotMatch(obtenu, /[\u202f\u2009 ]/);
  }
});

test('sansFine change les espaces fines et étroites en U+00A0', () => {
  assert.equal(sansFine('1\u202f250\u2009€ x'), '1\u00a0250\u00a0€ x');
});

test("arrondi ramène aux centimes, les moitiés vers l'infini positif", () => {
  const cas = [
    [1.005, 1], [-0.125, -0.12], [0.125, 0.13], [1.255, 1.25], [2.675, 2.68], [1250.555, 1250.56],
    [10, 10], ['3.333', 3.33], ['abc', 0], [NaN, 0], [null, 0], [undefined, 0],
  ];
  for (const [entree, attendu] of cas) assert.equal(arrondi(entree), attendu, String(entree));
});

test("lireNombre lit ce qu'une personne a tapé, à la française ou à l'anglaise", () => {
  const cas = [
    ['1 250,50 €', 1250.5],
    ['1\u202f250,50\u00a0€', 1250.5],
    ['1,250.50', 1250.5],
    ['4 200,00', 4200],
    ['2.480,50', 2480.5],
    ['1250 EUR', 1250],
    ['1250 Euros', 1250],
    ['1250eur', 1250],
    ['100 euro', 100],
    ['-300', -300],
    ['+12,5', 12.5],
    ['1,250', 1.25],
    ['1.250', 1.25],
    ['1.234.567', NaN],
    ['1,234,567.89', 1234567.89],
    [',5', 0.5],
    ['1e3', 1000],
    ['1e', 1],
    ['12abc', 12],
    ['12 € TTC', 12],
    ['12,5 %', 12.5],
    // Digits left unread: refused, never cut down to the leading number.
    ['1x200', NaN],
    ['1\ufffd200,50', NaN],
    ['12 abc 5', NaN],
    ['1,234,567', NaN],
    ['12-15', NaN],
    ['1e5x2', NaN],
    ['€', NaN],
    ['abc', NaN],
    ['', NaN],
    [null, NaN],
    [undefined, NaN],
    [false, NaN],
    ['1e999', NaN],
    ['-', NaN],
  ];
  for (const [entree, attendu] of cas) assert.equal(lireNombre(entree), attendu, JSON.stringify(entree));
});

test('lireNombre rend un nombre tel quel, NaN et infinis compris', () => {
  for (const n of [0, -4.5, NaN, Infinity]) assert.equal(lireNombre(n), n);
});

test('lireMontant refuse ce que lireNombre lirait de travers, et dit pourquoi', () => {
  const cas = [
    // Read as before.
    ['1 250,50 €', 1250.5], ['4 200,00', 4200], ['2.480,50', 2480.5], ['1,250.50', 1250.5], ['1,250', 1.25],
    ['12 € TTC', 12], ['12 HT', 12], ['12 EUR HT', 12], ['100 euro', 100], ['1250 Euros', 1250], ['€12', 12],
    ['0.5', 0.5], ['12.5', 12.5], ['1.2500', 1.25], ['0', 0], ['1e3', 1000], [2400.505, 2400.51], ['99 999 999,99', 99999999.99],
    // "-0" is 0, never "-0 €".
    ['-0', 0], ['-0,00', 0], [-0, 0],
    // A unit or sign the tool does not read.
    ['12k', 'unite'], ['12 K€', 'unite'], ['2 M€', 'unite'], ['2M', 'unite'], ['12,5%', 'unite'], ['12,5 %', 'unite'],
    ['12 abc', 'unite'], ['3 x', 'unite'], ['12 $', 'unite'],
    // A lone dot before exactly three digits: 1,25 or 1 250?
    ['1.250', 'ambigu'], ['12.500', 'ambigu'], ['1.250 €', 'ambigu'], ['-1.250', 'ambigu'],
    // Finite and below 100 000 000 €.
    ['1e307', 'trop'], ['1e999', 'trop'], ['100 000 000', 'trop'], ['99999999,999', 'trop'], [Infinity, 'trop'], [1e8, 'trop'],
    ['-300', 'negatif'], [-1, 'negatif'],
    ['abc', 'illisible'], ['', 'illisible'], ['€', 'illisible'], [null, 'illisible'], ['1x200', 'illisible'],
    ['1.234.567', 'illisible'], ['12-15', 'illisible'], [NaN, 'illisible'],
  ];
  for (const [entree, attendu] of cas) {
    const r = lireMontant(entree);
    const obtenu = r.ok ? r.montant : r.raison;
    assert.equal(obtenu, attendu, JSON.stringify(entree));
    if (r.ok) assert.ok(Object.is(r.montant, attendu), JSON.stringify(entree) + ' garde son signe');
  }
});
