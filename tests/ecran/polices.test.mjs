// The handwriting face is carried cut to the glyphs of the texts it writes: every
// character that the page sets in it, on any day of the year, must be in the font
// the page carries, or that character would be drawn in another face.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';

let hote;
let nav;
before(async () => {
  hote = await demarrerHote();
  nav = await lancerNavigateur();
});
after(async () => {
  await nav?.fermer();
  await hote?.arreter();
});

// The characters of a WOFF2 font, read by fonttools (the build's own tool).
function caracteres(octets) {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-polices-'));
  try {
    const fichier = join(dossier, 'police.woff2');
    writeFileSync(fichier, octets);
    const sortie = execFileSync('/usr/bin/python3', ['-c',
      'import sys; from fontTools.ttLib import TTFont; print(" ".join(str(c) for c in TTFont(sys.argv[1]).getBestCmap()))',
      fichier], { encoding: 'utf8' });
    return new Set(sortie.trim().split(' ').map((c) => String.fromCodePoint(Number(c))));
  } finally {
    rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
  }
}

// Every face of the page's styles: family and WOFF2 bytes.
async function faces(page) {
  const css = await page.evaluate(() => [...document.querySelectorAll('style')].map((s) => s.textContent).join(''));
  return [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, regle]) => ({
    famille: /font-family:\s*"?([^";]+)"?/.exec(regle)[1],
    octets: Buffer.from(/base64,([A-Za-z0-9+/=]+)/.exec(regle)[1], 'base64'),
  }));
}

// The texts set in the handwriting face, hidden panels included.
const textesManuscrits = (page) => page.evaluate(() => [...document.querySelectorAll('body *')]
  .filter((el) => /^"?Caveat/.test(getComputedStyle(el).fontFamily))
  .map((el) => [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join(''))
  .filter((t) => t.trim()));

test('la police manuscrite a chaque caractère que la page écrit avec elle', async () => {
  let gardes;

  // Every month on its first day ("1er") and every day of the week.
  const jours = [...Array.from({ length: 12 }, (_, m) => `2026-${String(m + 1).padStart(2, '0')}-01`),
    ...Array.from({ length: 7 }, (_, i) => `2026-10-${12 + i}`), '2026-12-25'];
  const vus = new Set();
  for (const jour of jours) {
    const page = await nav.contexte.newPage();
    await page.clock.install({ time: new Date(`${jour}T09:00:00+02:00`) });
    await page.goto(hote.url);
    await page.waitForFunction(() => document.getElementById('aujourdhui').textContent.trim() !== '');
    if (!gardes) {
      const manuscrites = (await faces(page)).filter((f) => f.famille === 'Caveat');
      assert.equal(manuscrites.length, 1, 'une seule face manuscrite');
      gardes = caracteres(manuscrites[0].octets);
      assert.ok(gardes.size < 100, `la face est réduite (${gardes.size} caractères)`);
    }
    for (const texte of await textesManuscrits(page)) {
      vus.add(texte);
      const absents = [...texte].filter((c) => !gardes.has(c) && c.trim());
      assert.deepEqual(absents, [], `« ${texte} » (${jour}) : caractères absents de la police`);
    }
    await page.close();
  }
  assert.ok([...vus].some((t) => t.startsWith('Mercredi 1er')), 'la date longue est écrite à la main');
});
