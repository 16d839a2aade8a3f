// The benchmarks' figures: medians and centiles of runs taken in any order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { centile, mediane } from '../../../bench/outils/mesures.mjs';

test('the median takes runs in any order, an even count included, and leaves them as they were', () => {
  const cas = [
    [[5], 5],
    [[3, 1, 2], 2],
    [[9, 1, 8, 2, 7], 7],
    [[4, 1, 3, 2], 2.5],
    [[10, 0.5], 5.25],
  ];
  for (const [mesures, attendue] of cas) {
    const copie = [...mesures];
    assert.equal(mediane(mesures), attendue, String(mesures));
    assert.deepEqual(mesures, copie);
  }
  assert.throws(() => mediane([]));
});

test('the centile is the nearest rank among the sorted runs, the runs left as they were', () => {
  const mesures = Array.from({ length: 100 }, (_, i) => 100 - i); // 100 … 1
  assert.equal(centile(mesures, 0.95), 95);
  assert.equal(centile(mesures, 1), 100);
  assert.equal(centile(mesures, 0), 1);
  assert.equal(mesures[0], 100);
  assert.throws(() => centile([], 0.5));
});
