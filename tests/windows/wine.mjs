// Runs the Windows executable under Wine on the test display: a fresh prefix per
// run, and Wine's way out to the system's handlers (xdg-open) replaced by a stub
// that records the addresses it receives.
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { attendre, quand } from '../outils/attente.mjs';
import { chercherFenetres } from '../outils/x11.mjs';
import { PORTS } from '../outils/hote.mjs';
import { EXECUTABLE_WINDOWS } from './executable.mjs';

const executer = promisify(execFile);
export { attendre, quand };

// `plus` adds to or overrides the prefix's environment.
export async function preparerWine(plus = {}) {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-wine-'));
  const outils = join(dossier, 'bin');
  const journal = join(dossier, 'ouvertes.txt');
  mkdirSync(outils);
  writeFileSync(join(outils, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${journal}'\n`);
  chmodSync(join(outils, 'xdg-open'), 0o755);
  const env = {
    ...process.env,
    WINEPREFIX: join(dossier, 'prefixe'),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=', // no Mono or Gecko prompt in a fresh prefix
    PATH: `${outils}:${process.env.PATH}`,
    ...plus,
  };
  // A fresh prefix is now and then left half-made by wineboot (a system file
  // it cannot open yet): the second try starts it again from nothing.
  try {
    await executer('wine', ['wineboot', '-i'], { env });
  } catch {
    await executer('wineserver', ['-k'], { env }).catch(() => {});
    rmSync(env.WINEPREFIX, { recursive: true, force: true, maxRetries: 10 });
    await executer('wine', ['wineboot', '-i'], { env });
  }
  await executer('wineserver', ['-w'], { env });

  return {
    env,
    // The addresses that reached the system's handler, in order.
    ouvertes: () => (existsSync(journal) ? readFileSync(journal, 'utf8').split('\n').filter(Boolean) : []),
    lancer(exe = EXECUTABLE_WINDOWS, ...args) {
      const enfant = spawn('wine', [exe, ...args], { env, stdio: 'ignore' });
      const fin = new Promise((r) => enfant.once('exit', (code, signal) => r({ code, signal })));
      return { enfant, fin };
    },
    // The port of the range that a process of this prefix listens on, if any:
    // other copies of the tool (Linux or Wine) may start at the same moment.
    port: () => portDuPrefixe(env.WINEPREFIX),
    // Whether a connection from this local port was made in this prefix.
    aOuvert: (portLocal) => portsDuPrefixe(env.WINEPREFIX, false).includes(portLocal),
    // Resident memory in kB of the running executable (null once it is gone).
    resident: (exe = EXECUTABLE_WINDOWS) => residentDuPrefixe(env.WINEPREFIX, basename(exe)),
    async fermer() {
      await executer('wineserver', ['-k'], { env }).catch(() => {});
      rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
    },
  };
}

// Sockets on 127.0.0.1 (kernel's table) by inode, with their local port:
// listening ones, or all.
function prises(ecoute) {
  const parInode = new Map();
  for (const ligne of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const champs = ligne.trim().split(/\s+/);
    if (champs.length < 10 || (ecoute && champs[3] !== '0A')) continue; // 0A: LISTEN
    const [ip, port] = champs[1].split(':');
    if (ip === '0100007F') parInode.set(champs[9], parseInt(port, 16));
  }
  return parInode;
}

function lire(chemin, lecteur = readFileSync) {
  try {
    return lecteur(chemin);
  } catch {
    return null; // a process that ended meanwhile, or not ours to read
  }
}

// The processes started in this prefix (wineserver and the helpers included).
function processusDuPrefixe(prefixe) {
  const marque = `WINEPREFIX=${prefixe}\0`;
  return readdirSync('/proc')
    .filter((n) => /^\d+$/.test(n))
    .filter((pid) => lire(`/proc/${pid}/environ`, (c) => readFileSync(c, 'latin1'))?.includes(marque));
}

// The local ports of the TCP sockets that the prefix's processes hold.
function portsDuPrefixe(prefixe, ecoute) {
  const parInode = prises(ecoute);
  const ports = [];
  for (const pid of processusDuPrefixe(prefixe)) {
    for (const fd of lire(`/proc/${pid}/fd`, readdirSync) ?? []) {
      const cible = lire(`/proc/${pid}/fd/${fd}`, readlinkSync);
      const port = parInode.get(/^socket:\[(\d+)\]$/.exec(cible ?? '')?.[1]);
      if (port !== undefined) ports.push(port);
    }
  }
  return ports;
}

function portDuPrefixe(prefixe) {
  return portsDuPrefixe(prefixe, true).find((p) => PORTS.includes(p)) ?? null;
}

// Resident memory in kB of the prefix's process running that program.
function residentDuPrefixe(prefixe, programme) {
  for (const pid of processusDuPrefixe(prefixe)) {
    if (!lire(`/proc/${pid}/cmdline`, (c) => readFileSync(c, 'utf8'))?.includes(programme)) continue;
    const ligne = lire(`/proc/${pid}/status`, (c) => readFileSync(c, 'utf8'))?.match(/^VmRSS:\s+(\d+) kB$/m);
    if (ligne) return Number(ligne[1]);
  }
  return null;
}

// X windows whose title matches the pattern (xdotool's regular expression).
export const fenetres = chercherFenetres;

export function nouvelleFenetre(motif, connues) {
  return quand(async () => (await fenetres(motif)).find((id) => !connues.includes(id)), `une fenêtre « ${motif} »`);
}

// Return on a message box: its OK button.
export async function valider(fenetre) {
  await executer('xdotool', ['key', '--window', fenetre, 'Return']);
}

export async function geometrie(fenetre) {
  const { stdout } = await executer('xdotool', ['getwindowgeometry', '--shell', fenetre]);
  return Object.fromEntries(stdout.split('\n').filter(Boolean).map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
}

export async function tailleEcran() {
  const { stdout } = await executer('xdotool', ['getdisplaygeometry']);
  const [largeur, hauteur] = stdout.trim().split(' ').map(Number);
  return { largeur, hauteur };
}
