// One data folder, one tool; two folders (two users of one computer), two tools.
// The probe's answer names its folder by a print of its path; a start that meets
// another folder's tool claims the next port, and one that finds its own folder
// held says that the tool is already open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { demarrerHote, EXECUTABLE, PORTS, sonde } from '../outils/hote.mjs';

// The print the probe gives: 64-bit FNV-1a of the folder's path, 16 hex digits.
function empreinte(chemin) {
  let h = 0xcbf29ce484222325n;
  for (const octet of Buffer.from(chemin, 'utf8')) {
    h ^= BigInt(octet);
    h = (h * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return h.toString(16).padStart(16, '0');
}

async function dossierSonde(port) {
  const r = await fetch(`http://127.0.0.1:${port}/elvarin-relances`, { signal: AbortSignal.timeout(800) });
  return { statut: r.status, dossier: r.headers.get('x-elvarin-dossier'), corps: await r.text() };
}

test('deux dossiers, deux outils ; le même dossier, déjà ouvert', async (t) => {
  // An older copy names no folder: it is taken for ours, and would stop both.
  for (const p of PORTS) {
    if (await sonde(p) && (await dossierSonde(p)).dossier === null) return t.skip(`une copie sans dossier nommé tourne sur ${p}`);
  }
  const premier = await demarrerHote();
  let second;
  try {
    const dossier = join(premier.home, '.local/share/Elvarin/Tavolin');
    assert.deepEqual(await dossierSonde(premier.port), { statut: 200, dossier: empreinte(dossier), corps: '' });

    // Another home: its own tool on another port, not "already open".
    second = await demarrerHote();
    assert.notEqual(second.port, premier.port);
    assert.equal((await dossierSonde(second.port)).dossier, empreinte(join(second.home, '.local/share/Elvarin/Tavolin')));

    // The first home again, without a display: the held folder says it.
    const env = { ...process.env, HOME: premier.home, XDG_DATA_HOME: '' };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const enfant = spawn(EXECUTABLE, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let erreurs = '';
    enfant.stderr.on('data', (d) => { erreurs += d; });
    const fin = await new Promise((r) => enfant.once('close', (code, signal) => r({ code, signal })));
    assert.deepEqual(fin, { code: 0, signal: null });
    assert.equal(erreurs, "Tavolin\nL'outil est déjà ouvert : regardez dans la barre des tâches.\n");
  } finally {
    await second?.arreter();
    await premier.arreter();
  }
});
