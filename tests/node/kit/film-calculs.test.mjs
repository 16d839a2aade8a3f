import { test } from 'node:test';
import assert from 'node:assert/strict';
import { borne, doux, prog, tape, compte } from '../../../outils/commun/film.js';

const proche = (a, b, nom) => assert.ok(Math.abs(a - b) < 1e-9, `${nom}: ${a} ≠ ${b}`);

test('borne, doux et prog', () => {
  for (const [x, attendu] of [[-1, 0], [0, 0], [0.3, 0.3], [1, 1], [7, 1]]) assert.equal(borne(x), attendu);
  for (const [x, attendu] of [[0, 0], [0.25, 0.0625], [0.5, 0.5], [0.75, 0.9375], [1, 1]]) {
    proche(doux(x), attendu, `doux(${x})`);
  }
  for (const [t, attendu] of [[0, 0], [1, 0], [1.5, 0.5], [2, 1], [3, 1]]) proche(prog(t, 1, 2), attendu, `prog(${t})`);
});

test('tape montre les caractères tapés jusque-là', () => {
  const texte = '0123456789';
  const cas = [[1, ''], [2, ''], [2.0625, '0'], [2.5, '01234567'], [2.6, '012345678'], [2.625, texte], [9, texte]];
  for (const [t, attendu] of cas) assert.equal(tape(texte, t, 2), attendu, `t = ${t}`);
  assert.equal(tape(texte, 3, 2, 4), '0123');
  assert.equal(tape(null, 5, 0), '');
});

test('compte compte selon la courbe adoucie entre deux instants', () => {
  const cas = [[0, 100], [1, 100], [1.5, 50], [1.25, 93.75], [2, 0], [5, 0]];
  for (const [t, attendu] of cas) proche(compte(100, 0, t, 1, 2), attendu, `t = ${t}`);
  // A count of no length has no middle and never gives NaN.
  assert.deepEqual([compte(0, 10, 0.5, 1, 1), compte(0, 10, 1, 1, 1), compte(0, 10, 2, 1, 1)], [0, 10, 10]);
});
