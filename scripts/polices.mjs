// The fonts as the page carries them. The handwriting face writes only a few
// known texts (the long date and the "manuscrit" notes), so the page keeps just
// their glyphs; the other faces go in whole. Subsetting is Debian's fonttools
// (pyftsubset), every layout feature kept, so the glyphs drawn are the same.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname, basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { JOURS, MOIS } from '../outils/commun/dates.js';
import { majuscule } from '../outils/commun/texte.js';

const racine = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// The handwriting face's file; the Latin-extended one is not carried at all.
const MANUSCRITE = 'caveat-latin-wght-normal.woff2';

// Every text the handwriting face draws: the long date (any day, "1er"
// included, first letter up) and each literal set in class="manuscrit" in
// the tool's sources. The screen tests check the page against this set.
export function texteManuscrit() {
  const morceaux = [...JOURS, ...JOURS.map(majuscule), ...MOIS, '0123456789', '1er', ' ', ', '];
  const dossier = resolve(racine, 'outils');
  for (const fichier of fichiers(dossier)) {
    const source = readFileSync(fichier, 'utf8');
    for (const m of source.matchAll(/class="[^"]*\bmanuscrit\b[^"]*">([^<]*)</g)) morceaux.push(m[1].replace(/\\(.)/g, '$1'));
  }
  return [...new Set(morceaux.join(''))].sort().join('');
}

function fichiers(dossier) {
  return readdirSync(dossier, { withFileTypes: true, recursive: true })
    .filter((e) => e.isFile() && /\.(js|mjs|html)$/.test(e.name))
    .map((e) => join(e.parentPath ?? e.path, e.name));
}

// The bytes the page carries for this font file.
export function octetsPolice(fichier) {
  if (basename(fichier) !== MANUSCRITE) return readFileSync(fichier);
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-police-'));
  try {
    const texte = join(dossier, 'texte.txt');
    const sortie = join(dossier, 'sortie.woff2');
    writeFileSync(texte, texteManuscrit());
    execFileSync('pyftsubset', [fichier, `--text-file=${texte}`, '--layout-features=*', '--flavor=woff2',
      `--output-file=${sortie}`], { stdio: ['ignore', 'ignore', 'inherit'] });
    return readFileSync(sortie);
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
}
