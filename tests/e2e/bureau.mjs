// What a user does on the desktop, done with X11 tools on the display that
// `make test` provides: find a window, read its geometry, click, type, close it,
// and an `xdg-open` stand-in that records what the tool hands to the system.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, quand } from '../outils/attente.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { chercherFenetres, xdotool } from '../outils/x11.mjs';
import { CLE } from './stockage.mjs';

export { attendre, quand };

// The tool's window title.
export const TITRE = 'Tavolin · Elvarin';

// Windows of one process whose title is exactly `titre`.
export function fenetres(titre, pid) {
  const motif = '^' + titre.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$';
  const ids = chercherFenetres(motif);
  return pid === undefined ? ids : ids.filter((id) => xdotool('getwindowpid', id) === String(pid));
}

// Polls until the process shows a window of that title; gives up if it ends.
export function attendreFenetre(titre, enfant) {
  return quand(() => {
    const [id] = fenetres(titre, enfant.pid);
    if (id) return id;
    if (enfant.exitCode !== null || enfant.signalCode !== null) {
      throw new Error(`le processus est sorti (${enfant.exitCode}) sans fenêtre « ${titre} »`);
    }
    return null;
  }, `une fenêtre « ${titre} »`);
}

// Every window mapped on the display: popup menus carry no process id, so they
// are only seen this way.
export function visibles() {
  return xdotool('search', '--onlyvisible', '').split('\n').filter(Boolean).sort();
}

// A file picked in the system's chooser, as a user does: `ouvrir` makes the
// page open it, then its path is typed in the location field and taken with
// Return. Gives the time of that last key.
export async function choisirDansSelecteur(ouvrir, chemin) {
  const avant = new Set(visibles());
  ouvrir();
  let dialogue;
  for (let t = 0; t < 100 && !dialogue; t++) {
    await attendre(100);
    dialogue = visibles().find((w) => !avant.has(w));
  }
  if (!dialogue) throw new Error('le sélecteur de fichier ne s\'est pas ouvert');
  await attendre(800);
  xdotool('windowfocus', '--sync', dialogue);
  xdotool('key', '--clearmodifiers', 'ctrl+l');
  await attendre(300);
  xdotool('type', '--delay', '5', chemin);
  // The chooser checks the typed path before it takes Return.
  let t;
  const ouvert = () => visibles().includes(dialogue);
  for (let essai = 0; essai < 5 && ouvert(); essai++) {
    await attendre(1000);
    xdotool('windowfocus', '--sync', dialogue);
    t = performance.now();
    xdotool('key', 'Return');
    for (let k = 0; k < 30 && ouvert(); k++) await attendre(100);
  }
  if (ouvert()) throw new Error('le sélecteur de fichier n\'a pas pris le fichier');
  return t;
}

export function geometrie(id) {
  const info = execFileSync('xwininfo', ['-id', id], { encoding: 'utf8' });
  const lire = (nom) => Number(info.match(new RegExp(`${nom}:\\s+(-?\\d+)`))[1]);
  return { x: lire('Absolute upper-left X'), y: lire('Absolute upper-left Y'), largeur: lire('Width'), hauteur: lire('Height') };
}

export function ecran() {
  const [largeur, hauteur] = xdotool('getdisplaygeometry').split(' ').map(Number);
  return { largeur, hauteur };
}

// Number of distinct colours in the window's picture: a few while it is blank,
// thousands once the page is drawn.
export function couleurs(id) {
  const r = spawnSync('import', ['-window', id, '-format', '%k', 'info:'], { encoding: 'utf8' });
  return Number(r.stdout) || 0;
}

export async function attendreDessin(id) {
  await quand(() => couleurs(id) >= 500, 'la fenêtre dessinée', undefined, 200);
}

// Where an element sits in the 1280 by 860 window, read from the page's own
// layout in a browser of the same viewport: its centre, or `auBas` pixels above
// its bottom. `etat` is the stored state the page starts with (the example
// otherwise); `avant` brings the page to where the element shows; `lire` names
// an attribute of the element to give back as `valeur`.
export async function position(url, selecteur, { etat, avant, auBas, lire } = {}) {
  const navigateur = await lancerNavigateur();
  try {
    const page = navigateur.contexte.pages()[0] || (await navigateur.contexte.newPage());
    if (etat) {
      await page.addInitScript(([cle, texte]) => {
        if (!sessionStorage.getItem('pose')) {
          localStorage.setItem(cle, texte);
          sessionStorage.setItem('pose', '1');
        }
      }, [CLE, JSON.stringify(etat)]);
    }
    await page.goto(url);
    if (avant) await avant(page);
    const element = page.locator(selecteur).first();
    await element.waitFor();
    const b = await element.boundingBox();
    const y = auBas === undefined ? b.y + b.height / 2 : b.y + b.height - auBas;
    const valeur = lire ? await element.getAttribute(lire) : undefined;
    return { x: Math.round(b.x + b.width / 2), y: Math.round(y), valeur };
  } finally {
    await navigateur.fermer();
  }
}

export function cliquer(id, x, y, bouton = 1) {
  xdotool('mousemove', '--window', id, String(x), String(y));
  xdotool('click', String(bouton));
}

export function touche(id, ...touches) {
  xdotool('windowfocus', '--sync', id);
  xdotool('key', ...touches);
}

// The close button's request (WM_DELETE_WINDOW), which needs no window manager.
let fermeur;
export function fermer(id) {
  if (!fermeur) {
    const dossier = mkdtempSync(join(tmpdir(), 'tavolin-fermer-'));
    fermeur = join(dossier, 'fermer');
    execFileSync('cc', ['-o', fermeur, fileURLToPath(new URL('fermer.c', import.meta.url)), '-lX11']);
  }
  execFileSync(fermeur, [id]);
}

// Drags `adresse` (a file's or a link's) from a small source window at the top
// left corner of the screen, as a file manager would, and drops it at (x, y) of
// the screen. Resolves once the source saw its drag end.
let sourceGlisser;
export async function deposer(adresse, x, y) {
  if (!sourceGlisser) {
    const dossier = mkdtempSync(join(tmpdir(), 'tavolin-glisser-'));
    sourceGlisser = join(dossier, 'glisser');
    execFileSync('sh', ['-c', `cc -o '${sourceGlisser}' '${fileURLToPath(new URL('glisser.c', import.meta.url))}' `
      + '$(pkg-config --cflags --libs gtk+-3.0)']);
  }
  const enfant = spawn(sourceGlisser, [adresse], { stdio: ['ignore', 'pipe', 'ignore'] });
  let sortie = '';
  enfant.stdout.on('data', (d) => { sortie += d; });
  try {
    const sid = await attendreFenetre('source-glisser', enfant);
    await attendre(300);
    xdotool('mousemove', '--window', sid, '100', '50', 'mousedown', '1');
    for (let i = 1; i <= 10; i++) {
      xdotool('mousemove', String(100 + ((x - 100) * i) / 10), String(50 + ((y - 50) * i) / 10));
      await attendre(50);
    }
    await attendre(300);
    xdotool('mouseup', '1');
    await quand(() => sortie.includes('fin'), 'la fin du glisser');
    if (!sortie.startsWith('debut')) throw new Error(`le glisser de ${adresse} n'a pas eu lieu`);
  } finally {
    enfant.kill();
  }
}

// A folder to put first on PATH, whose `xdg-open` appends each address it is
// given to a file; returns the folder and a reader of the addresses. It also
// notes how it was started (`lancements`): how many sockets it inherited
// besides its standard streams, and
// whether it leads a session of its own.
export function faussesApplications() {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-xdg-'));
  const journal = join(dossier, 'ouvertures.txt');
  const lancements = join(dossier, 'lancements.txt');
  const script = join(dossier, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$*" >> '${journal}'\n`
    + `sockets=$(for f in /proc/$$/fd/*; do [ "\${f##*/}" -gt 2 ] && readlink "$f"; done | grep -c '^socket:')\n`
    + `[ "$(cut -d' ' -f6 /proc/$$/stat)" = "$$" ] && seul=oui || seul=non\n`
    + `printf 'sockets=%s session=%s\\n' "$sockets" "$seul" >> '${lancements}'\n`);
  chmodSync(script, 0o755);
  const lignes = (f) => (existsSync(f) ? readFileSync(f, 'utf8').split('\n').filter(Boolean) : []);
  return {
    dossier,
    chemin: `${dossier}:${process.env.PATH}`,
    ouvertures: () => lignes(journal),
    lancements: () => lignes(lancements),
  };
}

export async function attendreOuvertures(fausses, nombre) {
  await quand(() => fausses.ouvertures().length >= nombre, `${nombre} adresse(s) remise(s) au système`);
  return fausses.ouvertures();
}
