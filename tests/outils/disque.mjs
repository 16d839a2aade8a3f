// A file system filled to its last byte, for the tests of a full data folder.
import { closeSync, openSync, writeSync } from 'node:fs';

// Writes `chemin` until the file system refuses even one byte more.
export function remplir(chemin) {
  const bloc = Buffer.alloc(4096);
  const fd = openSync(chemin, 'w');
  try {
    for (let taille = 4096; taille >= 1; taille >>= 1) {
      for (;;) {
        try {
          writeSync(fd, bloc, 0, taille);
        } catch {
          break;
        }
      }
    }
  } finally {
    closeSync(fd);
  }
}
