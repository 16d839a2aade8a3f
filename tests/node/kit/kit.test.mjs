// The kit's one factory, as the Node tests build it; the page's own is tested
// in Chromium (tests/kit/kit-navigateur.test.mjs).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { creerKit } from '../../../outils/commun/kit.js';
import { MEMBRES } from './membres.mjs';

test('la fabrique construit chaque membre ; les effets donnés ne remplacent que les leurs', () => {
  const elv = creerKit();
  assert.deepEqual(Object.keys(elv).sort(), [...MEMBRES].sort());
  assert.equal(elv.FILM, false);
  assert.equal(elv.film.actif, false);

  const dits = [];
  const toast = (m) => dits.push(m);
  const avec = creerKit({ FILM: true, params: new URLSearchParams('film'), toast, aujourdhui: () => '2026-01-02' });
  assert.deepEqual(Object.keys(avec).sort(), [...MEMBRES].sort());
  assert.deepEqual([avec.FILM, avec.film.actif, avec.params.has('film'), avec.toast, avec.aujourdhui()],
    [true, true, true, toast, '2026-01-02']);
  assert.equal(avec.euros, elv.euros);

  // A full storage speaks through the given toast.
  const stockage = globalThis.localStorage;
  globalThis.localStorage = { setItem() { throw new Error('plein'); } };
  try {
    assert.equal(creerKit({ toast }).stock.ecrire('x', 1), false);
  } finally {
    globalThis.localStorage = stockage;
  }
  assert.equal(dits.length, 1);
  assert.match(dits[0], /^Enregistrement impossible/);
});

test('un record déjà mis en JSON est stocké tel quel, et relu', () => {
  const stockage = globalThis.localStorage;
  const tenus = new Map();
  globalThis.localStorage = { setItem: (c, v) => tenus.set(c, v), getItem: (c) => tenus.get(c) ?? null };
  try {
    const stock = creerKit().stock;
    assert.equal(stock.ecrire('r', { a: 1 }, { texte: '{"revision":3,"a":1}' }), true);
    assert.equal(tenus.get('elvarin.r'), '{"revision":3,"a":1}');
    assert.deepEqual(stock.lire('r', null), { revision: 3, a: 1 });
    assert.equal(stock.ecrire('r', { a: 2 }), true);
    assert.equal(tenus.get('elvarin.r'), '{"a":2}');
  } finally {
    globalThis.localStorage = stockage;
  }
});
