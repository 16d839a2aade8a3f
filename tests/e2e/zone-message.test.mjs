// A message's area in WebKitGTK, the engine of the Linux window, which has no
// `field-sizing`: the page sizes the area itself, after the frame that shows
// a key. Typed through the X server, one key at a time, in a bare window of
// that engine on the page the executable serves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, RACINE } from '../outils/hote.mjs';
import { attendre, attendreFenetre, quand, touche } from './bureau.mjs';

// Runs in the page: at each key, the frame that shows it (the area not yet
// measured: the text in sight, nothing scrolled), then the area once the
// page has measured it.
const SCRIPT = `(function () {
  if (!/^http/.test(location.href)) return;
  const vues = [];
  let z;
  addEventListener('input', () => {
    const vue = {};
    vues.push(vue);
    requestAnimationFrame(() => {
      Object.assign(vue, { defilee: z.scrollTop, cache: z.scrollHeight - parseFloat(getComputedStyle(z).paddingBottom) > z.scrollTop + z.clientHeight + 1 });
      setTimeout(() => requestAnimationFrame(() => Object.assign(vue, { h: z.offsetHeight, deborde: z.scrollHeight > z.clientHeight })), 100);
    });
  }, true);
  addEventListener('load', async () => {
    while (!(z = document.querySelector('textarea.message'))) await new Promise((r) => setTimeout(r, 100));
    await document.fonts.ready;
    await new Promise((r) => setTimeout(r, 500));
    z.focus();
    z.setSelectionRange(z.value.length, z.value.length);
    document.title = 'pret ' + z.offsetHeight;
    addEventListener('keydown', (e) => {
      if (e.key !== 'F9') return;
      window.webkit.messageHandlers.banc.postMessage(JSON.stringify({ vues, fin: z.offsetHeight }));
      document.title = 'resultat ';
    });
  });
}());
`;

test('WebKitGTK : la zone de message montre chaque ligne tapée aussitôt, grandit ensuite sans déborder, revient à sa hauteur', async () => {
  const atelier = mkdtempSync(join(tmpdir(), 'tavolin-zone-'));
  const hote = await demarrerHote();
  let fenetre;
  try {
    const programme = join(atelier, 'webkit-nu');
    const drapeaux = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
    execFileSync('cc', ['-o', programme, join(RACINE, 'tests/outils/webkit-nu.c'), ...drapeaux]);
    const script = join(atelier, 'zone.js');
    writeFileSync(script, SCRIPT);
    fenetre = spawn(programme, [hote.url, script, atelier], { env: { ...process.env, HOME: atelier }, stdio: ['ignore', 'pipe', 'inherit'] });
    let sortie = '';
    fenetre.stdout.on('data', (d) => { sortie += d; });
    // Whole lines only: a long title may come in several reads.
    const titre = (prefixe) => quand(() => sortie.split('\n').slice(0, -1).find((l) => l.startsWith(prefixe))?.slice(prefixe.length), `le titre « ${prefixe} »`, 120000);
    const depart = Number(await titre('pret '));
    const id = await attendreFenetre('banc', fenetre);
    // One key at a time, as typed: each one's frame is looked at alone.
    const taper = async (...touches) => {
      for (const t of touches) {
        touche(id, t);
        await attendre(250);
      }
    };
    for (let i = 0; i < 8; i++) await taper('Return', 'x');
    await taper(...Array(16).fill('BackSpace'));
    await attendre(500);
    touche(id, 'F9');
    await quand(() => sortie.includes('\nresultat'), 'le résultat de la page');
    const r = JSON.parse(readFileSync(join(atelier, 'banc.json'), 'utf8'));
    const lignes = r.vues.slice(0, 16).filter((v, i) => i % 2 === 0);
    assert.equal(r.vues.length, 32, JSON.stringify(r));
    assert.deepEqual(lignes.map((v) => [v.defilee, v.cache]), Array(8).fill([0, false]), `chaque ligne se voit dès son image, rien ne défile : ${JSON.stringify(r)}`);
    assert.deepEqual(r.vues.map((v) => v.deborde), Array(32).fill(false), 'la zone suit le texte');
    assert.ok(lignes.at(-1).h > depart + 100, JSON.stringify(r));
    assert.equal(r.fin, depart);
  } finally {
    if (fenetre && fenetre.exitCode === null) {
      fenetre.kill('SIGTERM');
      await new Promise((ok) => fenetre.once('exit', ok));
    }
    await hote.arreter();
    rmSync(atelier, { recursive: true, force: true, maxRetries: 10 });
  }
});
