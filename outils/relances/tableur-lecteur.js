// The spreadsheet reader's worker, bundled alone with the reader library into
// lecteurs/tableur.min.js (scripts/actifs.mjs) and started when a spreadsheet
// is chosen: the page never pays for the library at start, never freezes
// while a large file is read, and drops a file the library never finishes.
import { read, SSF } from '@e965/xlsx';
import { lireClasseur } from './classeur.js';

self.onmessage = (e) => {
  const { octets, rangeesMax } = e.data;
  let r;
  try {
    r = lireClasseur({ read, SSF }, octets, rangeesMax);
  } catch {
    r = { refus: 'illisible' };
  }
  self.postMessage(r);
};
