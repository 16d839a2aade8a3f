import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as nombres from '../../../outils/commun/nombres.js';
import { CAS_FORMATS } from './cas-formats.mjs';

const { arrondi, lireNombre, sansFine } = nombres;

test('amounts and numbers take the fr-FR form with no-break spaces only', () => {
  for (const [membre, args, attendu] of CAS_FORMATS) {
    const obtenu = nombres[membre](...args);
    assert.equal(obtenu, attendu, `${membre}(${args.map(String).join(', ')})`);
    assert.doesNotMatch(obtenu, /[\u202f\u2009 ]/);
  }
});

test('sansFine turns narrow and thin spaces into U+00A0', () => {
  assert.equal(sansFine('1\u202f250\u2009€ x'), '1\u00a0250\u00a0€ x');
});

test('arrondi brings to cents, halves towards positive infinity', () => {
  const cas = [
    [1.005, 1], [-0.125, -0.12], [0.125, 0.13], [1.255, 1.25], [2.675, 2.68], [1250.555, 1250.56],
    [10, 10], ['3.333', 3.33], ['abc', 0], [NaN, 0], [null, 0], [undefined, 0],
  ];
  for (const [entree, attendu] of cas) assert.equal(arrondi(entree), attendu, String(entree));
});

test('lireNombre reads what a person typed, French or English style', () => {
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

test('lireNombre returns a number unchanged, NaN and infinities included', () => {
  for (const n of [0, -4.5, NaN, Infinity]) assert.equal(lireNombre(n), n);
});
