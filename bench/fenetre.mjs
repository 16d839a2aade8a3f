// The window: time from the process's start to the first full render of the
// example in the window, for the real executable and for the engine's floor (a
// minimal WebKitGTK window loading the same document from memory, built here),
// and their resident memory. Runs under the display `make bench` provides.
//
// "Full render" is read from the screen, the way a user sees it: the window's
// picture is read over and over (regard.c) until it has stopped changing for a
// while; the time of its last change is the render time. The host writes
// nothing anywhere, so nothing else could tell. The page's count-up of the
// waiting total is part of that render. TOURS=n sets the number of starts of
// each; DETAIL=1 prints every change's time on standard error.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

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
execFileSync('cc', ['-O2', '-o', plancher, join(racine, 'bench/plancher-webkit.c'), ...drapeaux]);
execFileSync('cc', ['-O2', '-o', regard, join(racine, 'bench/regard.c'), '-lX11']);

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
    .split('\n').filter(Boolean).map(Number);
  const mem = memoire(enfant.pid);
  enfant.kill('SIGTERM');
  await new Promise((r) => enfant.once('exit', r));
  if (process.env.DETAIL) console.error(titre, changements.join(" "));
  return { rendu: changements.at(-1), mem, images: changements.length };
}

const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const hote = [];
const base = [];
try {
  for (let i = 0; i < TOURS; i++) {
    const home = mkdtempSync(join(atelier, 'home-'));
    hote.push(await mesurer(executable, [], { HOME: home, XDG_DATA_HOME: '' }, 'Tavolin · Elvarin'));
    const donnees = mkdtempSync(join(atelier, 'donnees-'));
    base.push(await mesurer(plancher, [pageHtml, donnees], {}, 'plancher'));
  }
} finally {
  rmSync(atelier, { recursive: true, force: true });
}

const r = (x) => Math.round(x);
const th = mediane(hote.map((m) => m.rendu));
const tb = mediane(base.map((m) => m.rendu));
const mh = mediane(hote.map((m) => m.mem.seul));
const mht = mediane(hote.map((m) => m.mem.total));
const mb = mediane(base.map((m) => m.mem.seul));
const mbt = mediane(base.map((m) => m.mem.total));
console.log(`fenêtre, médiane de ${TOURS} démarrages à froid (dossier de données neuf) :`);
console.log(`  premier rendu complet de l'exemple : hôte ${r(th)} ms, plancher WebKitGTK ${r(tb)} ms, rapport ${(th / tb).toFixed(2)}`);
console.log(`  mémoire résidente (VmRSS) : hôte ${r(mh)} Mio (avec ses processus WebKit ${r(mht)} Mio), ` +
  `plancher ${r(mb)} Mio (${r(mbt)} Mio), rapport ${(mh / mb).toFixed(2)} (${(mht / mbt).toFixed(2)})`);
console.log(`  détail hôte : ${hote.map((m) => r(m.rendu)).join(', ')} ms ; plancher : ${base.map((m) => r(m.rendu)).join(', ')} ms`);
