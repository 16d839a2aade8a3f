// The window: time from the process's start to the first full render of the
// example in the window, for the real executable and for the engine's floor (a
// minimal WebKitGTK window loading the same document from memory, built here),
// and their resident memory. Runs under the display `make bench` provides.
//
// The render is read from the screen, the way a user sees it: the window's
// picture is read over and over (regard.c) until, once drawn, it has stopped
// changing for a while. Two figures come of it: the first drawn picture (the
// page's first paint) and the last change (the full render, the page's
// count-up of the waiting total included). The host writes nothing anywhere,
// so nothing else could tell. TOURS=n sets the number of starts of
// each; DETAIL=1 prints every change's time on standard error.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mediane } from './outils/mesures.mjs';

const racine = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const executable = process.env.TAVOLIN_EXE || join(racine, 'build/elvarin-tavolin');
const pageHtml = join(dirname(executable), 'page/index.html');
const TOURS = Number(process.env.TOURS || 3);
const CALME_MS = 4000; // unchanged this long: the picture has settled
const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-fenetre-'));
const plancher = join(atelier, 'plancher');
const regard = join(atelier, 'regard');
const drapeaux = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-o', plancher, join(racine, 'bench/plancher-webkit.c'), ...drapeaux]);
execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-o', regard, join(racine, 'bench/regard.c'), '-lX11']);

function fenetreDe(pid, titre) {
  const r = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', `^${titre}$`], { encoding: 'utf8' });
  return r.stdout.split('\n').filter(Boolean)[0];
}

// Resident memory in MiB of the process and of it with its descendants.
function memoire(pid) {
  const rss = (p) => {
    try {
      return Number(readFileSync(`/proc/${p}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) / 1024;
    } catch {
      return 0;
    }
  };
  const descendants = (p) => {
    const r = spawnSync('pgrep', ['-P', String(p)], { encoding: 'utf8' });
    return r.stdout.split('\n').filter(Boolean).flatMap((c) => [c, ...descendants(c)]);
  };
  return { seul: rss(pid), total: rss(pid) + descendants(pid).reduce((s, c) => s + rss(c), 0) };
}

async function mesurer(commande, args, env, titre) {
  const t0 = process.hrtime.bigint(); // the monotonic clock that regard.c reads too
  const enfant = spawn(commande, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  let id;
  while (!(id = fenetreDe(enfant.pid, titre))) await attendre(5);
  const changements = execFileSync(regard, [id, String(t0), String(CALME_MS)], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));
  const mem = memoire(enfant.pid);
  enfant.kill('SIGTERM');
  await new Promise((r) => enfant.once('exit', r));
  if (process.env.DETAIL) console.error(titre, changements.map(([t, d]) => (d ? t : `(${t})`)).join(' '));
  return { dessin: changements.find(([, d]) => d)[0], rendu: changements.at(-1)[0], mem };
}

const hote = [];
const base = [];
try {
  for (let i = 0; i < TOURS; i++) {
    const home = mkdtempSync(join(atelier, 'home-'));
    hote.push(await mesurer(executable, [], { HOME: home, XDG_DATA_HOME: '' }, 'Tavolin · Elvarin'));
    // A fresh HOME for both, so that neither starts on the other's warm caches.
    const home2 = mkdtempSync(join(atelier, 'home-'));
    base.push(await mesurer(plancher, [pageHtml, join(home2, 'donnees')], { HOME: home2 }, 'plancher'));
  }
} finally {
  rmSync(atelier, { recursive: true, force: true });
}

const r = (x) => Math.round(x);
const figure = (mesures, cle) => mediane(mesures.map((m) => m[cle]));
const ligne = (libelle, h, b, unite) =>
  console.log(`  ${libelle} : hôte ${r(h)} ${unite}, plancher WebKitGTK ${r(b)} ${unite}, rapport ${(h / b).toFixed(2)}`);
console.log(`fenêtre, médiane de ${TOURS} démarrages à froid (dossier de données neuf), depuis le lancement du processus :`);
ligne('premier dessin de la page', figure(hote, 'dessin'), figure(base, 'dessin'), 'ms');
ligne('rendu complet de l\'exemple (image immobile)', figure(hote, 'rendu'), figure(base, 'rendu'), 'ms');
const mem = (mesures, cle) => mediane(mesures.map((m) => m.mem[cle]));
ligne('mémoire résidente VmRSS du processus', mem(hote, 'seul'), mem(base, 'seul'), 'Mio');
ligne('VmRSS avec ses processus WebKit', mem(hote, 'total'), mem(base, 'total'), 'Mio');
console.log(`  détail, rendu complet : hôte ${hote.map((m) => r(m.rendu)).join(', ')} ms ; plancher ${base.map((m) => r(m.rendu)).join(', ')} ms`);
