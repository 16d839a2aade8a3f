// The index kept beside a long list answers as a walk of the list would, over
// any run of the ways the tool changes its lists: appending, taking elements
// out through the index, and replacing the list.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';

import { indexeur } from '../../../outils/relances/indexes.js';

const cle = fc.constantFrom('a', 'b', 'c', 'd', 'e');
const element = fc.record({ id: cle, devisId: cle });
const OPERATIONS = fc.array(fc.oneof(
  fc.record({ quoi: fc.constant('ajouter'), elements: fc.array(element, { maxLength: 4 }) }),
  // The places to take out, as fractions of the list's length.
  fc.record({ quoi: fc.constant('retirer'), places: fc.array(fc.double({ min: 0, max: 0.999, noNaN: true }), { maxLength: 3 }) }),
  fc.record({ quoi: fc.constant('filtrer'), garder: cle }),
  fc.record({ quoi: fc.constant('couper') }),
), { maxLength: 40 });

test("l'index répond comme une lecture de la liste, quelle que soit la suite des changements", () => {
  fc.assert(fc.property(fc.array(element, { maxLength: 12 }), OPERATIONS, (depart, operations) => {
    let liste = depart.map((x) => ({ ...x }));
    const parId = indexeur(() => liste);
    const parDevis = indexeur(() => liste, (x) => x.devisId);
    const verifier = () => {
      for (const k of ['a', 'b', 'c', 'd', 'e', 'z']) {
        assert.equal(parId.premier(k), liste.find((x) => x.id === k));
        assert.deepEqual(parDevis.tous(k), liste.filter((x) => x.devisId === k));
      }
    };
    verifier();
    for (const op of operations) {
      if (op.quoi === 'ajouter') {
        liste.push(...op.elements.map((x) => ({ ...x })));
      } else if (op.quoi === 'retirer') {
        for (const f of op.places) {
          if (liste.length === 0) break;
          const i = Math.floor(f * liste.length);
          for (const index of [parId, parDevis]) index.retirer(liste[i], i);
          liste.splice(i, 1);
        }
      } else if (op.quoi === 'filtrer') {
        liste = liste.filter((x) => x.id !== op.garder);
      } else {
        // Cut short in place, the index not told.
        liste.splice(0, 1);
      }
      verifier();
    }
  }), { numRuns: 300 });
});
