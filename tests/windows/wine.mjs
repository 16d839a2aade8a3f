// Runs the Windows executable under Wine on the test display: a fresh prefix per
// run, and Wine's way out to the system's handlers (xdg-open) replaced by a stub
// that records the addresses it receives.
import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { attendre, quand } from '../outils/attente.mjs';
import { chercherFenetres } from '../outils/x11.mjs';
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
    async fermer() {
      await executer('wineserver', ['-k'], { env }).catch(() => {});
      rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
    },
  };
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
