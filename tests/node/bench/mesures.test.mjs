// The benchmarks' figures: medians and centiles of runs taken in any order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { centile, mediane } from '../../../bench/outils/mesures.mjs';

test("la médiane prend les mesures dans n'importe quel ordre, en nombre pair compris, et les laisse telles quelles", () => {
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

test('le centile est le rang le plus proche parmi les mesures triées, les mesures laissées telles quelles', () => {
  const mesures = Array.from({ length: 100 }, (_, i) => 100 - i); // 100 … 1
  assert.equal(centile(mesures, 0.95), 95);
  assert.equal(centile(mesures, 1), 100);
  assert.equal(centile(mesures, 0), 1);
  assert.equal(mesures[0], 100);
  assert.throws(() => centile([], 0.5));
});
