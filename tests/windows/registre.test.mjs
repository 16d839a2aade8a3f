// The record's file handling of the Windows build (temporary file, FlushFileBuffers,
// MoveFileExW with replace), run under Wine over a folder of this machine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { EXECUTABLE_WINDOWS } from './executable.mjs';
import { preparerWine } from './wine.mjs';

const executer = promisify(execFile);

test('le record est écrit entier, copié avant la deuxième écriture du jour, et une écriture ratée laisse la cible', async () => {
  const wine = await preparerWine();
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-wine-'));
  try {
    const essai = join(dirname(EXECUTABLE_WINDOWS), 'tavolin-registre-essai.exe');
    // Wine's Z: drive is this machine's root.
    const { stdout } = await executer('wine', [essai, 'Z:' + dossier.replaceAll('/', '\\')], { env: wine.env });
    const r = JSON.parse(stdout.trim().split('\n').at(-1));
    assert.equal(r.perimee, true);
    assert.equal(r.lu, '{"revision": 2, "devis": [{"id": "d1"}, {"id": "d2"}]}');
    assert.equal(readFileSync(join(dossier, 'relances.json'), 'utf8'), r.lu);
    assert.equal(r.copie, 'relances-2026-12-15-0803.json');
    assert.deepEqual(r.copies, [['relances-2026-12-15-0803.json', 2], ['relances-2026-12-15-0802.json', 1]]);
    assert.equal(r.surDossier, false);
    assert.match(r.erreur, /^remplacement : /);
    // No temporary file is left behind, the failed one included.
    assert.deepEqual(readdirSync(dossier).sort(), ['occupe', 'relances.json', 'sauvegardes']);
    assert.deepEqual(readdirSync(join(dossier, 'occupe')), []);
  } finally {
    rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
    await wine.fermer();
  }
});
