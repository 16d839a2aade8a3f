// The real executable's start-up outcomes decided by the port claim. The tool's
// own range (constantes.json) is used, so each test first makes sure nothing of the
// tool already runs there and skips otherwise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { EXECUTABLE, PORTS, RACINE, sonde } from '../outils/hote.mjs';
import { attendreOuvertures, faussesApplications } from '../e2e/bureau.mjs';

const EN_LIGNE = JSON.parse(readFileSync(join(RACINE, 'constantes.json'), 'utf8')).enLigne;

// A foreign program on the port: answers 404 to anything, then closes.
function etranger(port) {
  const serveur = createServer((c) => {
    c.once('data', () => c.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'));
    c.on('error', () => {});
  });
  return new Promise((ok) => {
    serveur.once('error', () => ok(null)); // held by someone else: fine, it stays held
    serveur.listen({ port, host: '127.0.0.1', exclusive: true }, () => ok(serveur));
  });
}

// Runs the executable without a display: its message goes to standard error.
function lancerSansAffichage(chemin, home) {
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: '', PATH: chemin };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const enfant = spawn(EXECUTABLE, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let erreurs = '';
  enfant.stderr.on('data', (d) => { erreurs += d; });
  return new Promise((r) => enfant.once('close', (code, signal) => r({ code, signal, erreurs })));
}

test('toute la plage tenue : le message, puis la version en ligne, et le statut 0', async (t) => {
  for (const p of PORTS) {
    if (await sonde(p)) return t.skip(`l'outil tourne déjà sur ${p}`);
  }
  const etrangers = await Promise.all(PORTS.map(etranger));
  const fausses = faussesApplications();
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  try {
    const fin = await lancerSansAffichage(fausses.chemin, home);
    assert.deepEqual({ code: fin.code, signal: fin.signal }, { code: 0, signal: null });
    assert.equal(fin.erreurs, 'Tavolin\n' +
      "Impossible de démarrer l'outil sur cet ordinateur.\n\nVous pouvez l'utiliser en ligne : " +
      EN_LIGNE + '\n');
    assert.deepEqual(await attendreOuvertures(fausses, 1), [EN_LIGNE]);
  } finally {
    await Promise.all(etrangers.filter(Boolean).map((s) => new Promise((r) => s.close(r))));
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('un étranger qui répond 200 passe pour l\'outil : déjà ouvert, rien n\'est ouvert', async (t) => {
  for (const p of PORTS) {
    if (await sonde(p)) return t.skip(`l'outil tourne déjà sur ${p}`);
  }
  const premier = PORTS[0];
  const faux = createServer((c) => {
    c.once('data', () => c.end('HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n'));
    c.on('error', () => {});
  });
  const pris = await new Promise((ok) => {
    faux.once('error', () => ok(false));
    faux.listen({ port: premier, host: '127.0.0.1', exclusive: true }, () => ok(true));
  });
  if (!pris) return t.skip(`${premier} est tenu par un autre programme`);
  const fausses = faussesApplications();
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  try {
    const fin = await lancerSansAffichage(fausses.chemin, home);
    assert.deepEqual({ code: fin.code, signal: fin.signal }, { code: 0, signal: null });
    assert.equal(fin.erreurs, "Tavolin\nL'outil est déjà ouvert : regardez dans la barre des tâches.\n");
    assert.deepEqual(fausses.ouvertures(), []);
  } finally {
    await new Promise((r) => faux.close(r));
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
