// The WebKitGTK windows the benchmarks drive, as a user does: the tool's own
// (the real executable, on a data folder holding a record) and a bare window
// of the same engine, size and rendering choice (tests/outils/webkit-nu.c) loading the
// same page with a script of the benchmark's own, where the floors run and
// where the layout is read. Clicks and keys go through the X server (XTest,
// geste.c), timed from the input to the first changed picture of the part of
// the window that the gesture changes.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { demarrerHote, RACINE } from '../../tests/outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, fenetres, quand, visibles } from '../../tests/e2e/bureau.mjs';
import { dossierDonnees, lireFichierHote } from '../../tests/e2e/stockage.mjs';
import { xdotool } from '../../tests/outils/x11.mjs';

export const TITRE = 'Tavolin · Elvarin';
const CALME_MS = 400;
const drapeauxWebkit = () => execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
const LIBS = { 'geste.c': ['-lXtst', '-lXdamage', '-lX11'], 'regard.c': ['-lX11'] };

// A program of bench/, or of the project at that path; compiled into `atelier`.
export const WEBKIT_NU = 'tests/outils/webkit-nu.c';
export function compiler(atelier, source) {
  const programme = join(atelier, basename(source, '.c'));
  const libs = LIBS[source] || drapeauxWebkit();
  execFileSync('cc', ['-O2', '-o', programme, join(RACINE, source.includes('/') ? source : join('bench', source)), ...libs]);
  return programme;
}

// A home with a still caret (its blinking would change a message's picture by
// itself) whose data folder holds `texte` (a record).
export function maison(home, texte) {
  mkdirSync(join(home, '.config/gtk-3.0'), { recursive: true });
  writeFileSync(join(home, '.config/gtk-3.0/settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
  mkdirSync(dossierDonnees(home), { recursive: true });
  if (texte !== undefined) writeFileSync(join(dossierDonnees(home), 'relances.json'), texte);
}

// Until the host's record file satisfies `condition`, at most `ms`; gives whether it did.
export async function attendreRecord(home, condition, ms, pas = 200) {
  for (let t = 0; t < ms; t += pas) {
    let r = null;
    try {
      r = lireFichierHote(home);
    } catch { /* being replaced */ }
    if (condition(r)) return true;
    await attendre(pas);
  }
  return false;
}

// The tool started on `home`, its window drawn and, with `passe`, its start's pass saved.
export async function ouvrirOutil(home, env, passe = true) {
  const hote = await demarrerHote({ home, env });
  const id = await attendreFenetre(TITRE, hote.enfant);
  await attendreDessin(id);
  if (passe) await attendreRecord(home, (r) => r?.revision > 0, 180000);
  await attendre(1500);
  return { hote, id };
}

// The bare window on `url` with `script`; `titre(prefixe)` waits for the page
// to take a title beginning so and gives the rest.
export async function ouvrirBanc(programme, url, script, dossier) {
  maison(dossier);
  const fichier = join(dossier, 'banc.js');
  writeFileSync(fichier, script);
  const enfant = spawn(programme, [url, fichier, dossier], { env: { ...process.env, HOME: dossier }, stdio: ['ignore', 'pipe', 'inherit'] });
  let sortie = '';
  enfant.stdout.on('data', (d) => { sortie += d; });
  const id = await attendreFenetre('banc', enfant);
  return {
    enfant,
    id,
    titre: async (prefixe) => (await quand(() => {
      const l = sortie.split('\n').find((x) => x.startsWith(prefixe));
      return l === undefined ? null : [l.slice(prefixe.length)];
    }, `le titre « ${prefixe} »`, 180000))[0],
    fichier: () => readFileSync(join(dossier, 'banc.json'), 'utf8'),
    async fermer() {
      enfant.kill('SIGTERM');
      if (enfant.exitCode === null) await new Promise((ok) => enfant.once('exit', ok));
    },
  };
}

// The window on top of the others, where its whole picture can be read, and
// given the keyboard (with no window manager, keys go where the focus was put).
export async function dessus(id) {
  xdotool('windowraise', id);
  xdotool('windowfocus', '--sync', id);
  await attendre(300);
}

// Rounds of a gesture (`genre`: clic, touche, survol) at `point`, each timed to
// the first change of `region`: their milliseconds, NaN for a round whose
// region never settled or never changed (a gesture that missed).
export function geste(programme, id, point, region, tours, genre, calme = CALME_MS) {
  const r = spawnSync(programme, [id, point.x, point.y, region.x, region.y, region.l, region.h, tours, calme, genre]
    .map(String), { encoding: 'utf8', timeout: 180000 });
  const temps = (r.stdout || '').trim().split('\n').filter(Boolean).map(Number);
  while (temps.length < tours) temps.push(NaN);
  return temps;
}

// Proportional resident memory (PSS) in MiB of a process and its descendants:
// the process alone, the whole tree, and the tree by part: `fenetre` the process
// itself, the engine's web and network processes, the rest (helpers); each part
// with its anonymous share (heaps, the engine's own memory) beside its total.
const PARTIES = [['web', /^WebKitWebProces/], ['reseau', /^WebKitNetworkPr/]];
export function pss(pid) {
  const un = (p) => {
    try {
      const r = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kio = (nom) => Number(r.match(new RegExp(`^${nom}:\\s+(\\d+)`, 'm'))?.[1] ?? NaN) / 1024;
      return { pss: kio('Pss'), anon: kio('Pss_Anon'), nom: readFileSync(`/proc/${p}/comm`, 'utf8').trim() };
    } catch {
      return { pss: 0, anon: 0, nom: '' };
    }
  };
  const descendants = (p) => spawnSync('pgrep', ['-P', String(p)], { encoding: 'utf8' }).stdout
    .split('\n').filter(Boolean).flatMap((c) => [c, ...descendants(c)]);
  const parties = Object.fromEntries(['fenetre', ...PARTIES.map(([n]) => n), 'autres'].map((n) => [n, { pss: 0, anon: 0 }]));
  const racine = un(pid);
  for (const m of [racine, ...descendants(pid).map(un)]) {
    const nom = m === racine ? 'fenetre' : PARTIES.find(([, motif]) => motif.test(m.nom))?.[0] ?? 'autres';
    parties[nom].pss += m.pss;
    parties[nom].anon += m.anon;
  }
  return { seul: racine.pss, total: Object.values(parties).reduce((s, x) => s + x.pss, 0), parties };
}

export { attendre, fenetres };

const essayer = (f, defaut) => {
  try {
    return f();
  } catch {
    return defaut;
  }
};
const fenetrePid = (f) => essayer(() => xdotool('getwindowpid', f), '');
const nomFenetre = (f) => essayer(() => xdotool('getwindowname', f), f);

// Starts a window program and watches its picture from the process's start
// (regard.c) until it has not changed for `calme` ms: the first drawn picture,
// the last change (the settled screen), and the memory of its process tree
// then. The process is left running: `enfant` and `id` to close it.
export async function demarrage(regard, commande, args, env, titre, calme) {
  const t0 = process.hrtime.bigint(); // the monotonic clock that regard.c reads too
  const enfant = spawn(commande, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  let id;
  const limite = Date.now() + 120000;
  const sorti = () => enfant.exitCode !== null || enfant.signalCode !== null;
  while (!(id = fenetres(titre, enfant.pid)[0]) && Date.now() < limite && !sorti()) await attendre(5);
  if (!id) {
    // What the process shows instead, if anything (a message of the tool's, say).
    const autres = visibles().filter((f) => fenetrePid(f) === String(enfant.pid)).map(nomFenetre);
    throw new Error(`pas de fenêtre « ${titre} » (${sorti() ? `sorti : ${enfant.exitCode ?? enfant.signalCode}`
      : `toujours en cours${autres.length ? ', ses fenêtres : ' + autres.join(' ; ') : ''}`})`);
  }
  const r = spawnSync(regard, [id, String(t0), String(calme)], { encoding: 'utf8' });
  const changements = r.stdout.split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));
  const dessin = changements.find(([, d]) => d);
  return {
    dessin: dessin ? dessin[0] : NaN,
    rendu: r.status === 0 ? changements.at(-1)[0] : NaN,
    changements,
    mem: pss(enfant.pid),
    enfant,
    id,
  };
}
