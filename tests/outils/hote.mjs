// Starts the real executable for a test: its own HOME (so its own data folder),
// the display that `make test` provides, and finds the port it claimed.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const RACINE = resolve(fileURLToPath(import.meta.url), '../../..');
// TAVOLIN_EXE lets a developer test another build folder's executable.
export const EXECUTABLE = process.env.TAVOLIN_EXE || join(RACINE, 'build/elvarin-tavolin');
// The range the tool claims from, as the build reads it.
const { portPremier, portDernier } = JSON.parse(readFileSync(join(RACINE, 'constantes.json'), 'utf8'));
export const PORTS = Array.from({ length: portDernier - portPremier + 1 }, (_, i) => portPremier + i);

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

// The engine's helper processes outlive the window for a moment and may still
// write its storage into the data folder: the folder goes once they are done,
// or is left in the temporary folder, which fails no test.
async function effacer(dossier) {
  for (let essai = 0; essai < 20; essai++) {
    try {
      rmSync(dossier, { recursive: true, force: true });
      return;
    } catch {
      await attendre(250);
    }
  }
}

// True when the tool's probe route answers 200 on that port.
export async function sonde(port) {
  try {
    const r = await fetch(`http://127.0.0.1:${port}/elvarin-relances`, { signal: AbortSignal.timeout(800) });
    return r.status === 200;
  } catch {
    return false;
  }
}

// Starts the executable; resolves once a port of the range that did not answer
// before now answers the probe. `env` adds to or overrides the environment;
// `executable` starts another copy (an installed one); `lanceur`, a command
// and its arguments, starts it instead, given the executable's path last (it
// must exec it, so that the process is the executable's).
export async function demarrerHote({ env = {}, home, executable = EXECUTABLE, lanceur = [] } = {}) {
  const avant = new Set();
  for (const p of PORTS) if (await sonde(p)) avant.add(p);
  const dossier = home || mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const [programme, ...args] = [...lanceur, executable];
  const enfant = spawn(programme, args, {
    // The browser that places elements and checks pages runs on French time:
    // so does the tool, or near midnight the two would not be on the same day.
    env: { ...process.env, HOME: dossier, XDG_DATA_HOME: '', TZ: process.env.TZ || 'Europe/Paris', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let sortie = '';
  enfant.stdout.on('data', (d) => { sortie += d; });
  enfant.stderr.on('data', (d) => { sortie += d; });
  const fin = new Promise((r) => enfant.once('exit', (code, signal) => r({ code, signal })));
  for (let essai = 0; essai < 200; essai++) {
    if (enfant.exitCode !== null) break;
    for (const p of PORTS) {
      if (!avant.has(p) && (await sonde(p))) {
        return {
          port: p,
          url: `http://127.0.0.1:${p}/`,
          home: dossier,
          enfant,
          fin,
          sortie: () => sortie,
          async arreter() {
            if (enfant.exitCode === null && enfant.signalCode === null) enfant.kill('SIGTERM');
            await fin;
            if (!home) await effacer(dossier);
          },
        };
      }
    }
    await attendre(50);
  }
  enfant.kill('SIGKILL');
  throw new Error(`l'exécutable n'a réclamé aucun port : ${sortie}`);
}
