// Frames in the Linux window: a frame's navigation opens nothing, whatever its
// address and however it starts; the main frame's still goes to the opener. The
// window shell runs around the page server (tavolin-fenetre-essai) serving a
// page that holds such frames, and says how each request of its web view was
// judged.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { RACINE } from '../outils/hote.mjs';
import { quand } from '../outils/attente.mjs';

const ESSAI = process.env.TAVOLIN_FENETRE_ESSAI || join(RACINE, 'build/tavolin-fenetre-essai');

const PAGE = `<!doctype html><meta charset="utf-8"><title>cadres</title>
<iframe src="https://cadre.invalid/dehors"></iframe>
<iframe name="nomme" src="https://cadre.invalid/nomme"></iframe>
<iframe src="mailto:quelquun@exemple.invalid?subject=cadre"></iframe>
<iframe id="meme" src="/absent"></iframe>
<iframe id="tard"></iframe>
<iframe srcdoc="<script>setTimeout(() => { location.href = 'https://cadre.invalid/srcdoc'; }, 400);</script>"></iframe>
<iframe srcdoc="<script>setTimeout(() => { location.href = 'mailto:soi@exemple.invalid'; }, 500);</script>"></iframe>
<script>
  setTimeout(() => { document.getElementById('tard').src = 'sms:0600000000'; }, 300);
  setTimeout(() => { document.getElementById('meme').contentWindow.location.href = 'https://cadre.invalid/par-script'; }, 600);
  setTimeout(() => { location.href = 'https://principal.invalid/fin'; }, 2000);
</script>`;

test('la navigation d\'un cadre n\'ouvre rien ; celle de la page passe toujours par l\'ouvreur', async () => {
  const profil = mkdtempSync(join(tmpdir(), 'tavolin-cadres-'));
  const enfant = spawn(ESSAI, [profil], { stdio: ['pipe', 'pipe', 'inherit'] });
  enfant.stdin.end(PAGE);
  let sortie = '';
  enfant.stdout.on('data', (d) => { sortie += d; });
  const lignes = () => sortie.split('\n').filter(Boolean);
  try {
    await quand(() => lignes().includes('page ouvreur https://principal.invalid/fin'),
      'la navigation de la page vers https://principal.invalid/fin', 30000);
    const vues = lignes();
    // Only the main frame reached the opener; no frame's address was taken
    // for the page's.
    assert.deepEqual(vues.filter((l) => l.includes(' ouvreur ')), ['page ouvreur https://principal.invalid/fin'], vues.join('\n'));
    assert.deepEqual(vues.filter((l) => /cadre\.invalid|mailto:|sms:/.test(l) && !l.startsWith('cadre ')), [], vues.join('\n'));
  } finally {
    enfant.kill('SIGTERM');
    await new Promise((r) => (enfant.exitCode !== null || enfant.signalCode !== null ? r() : enfant.once('exit', r)));
    rmSync(profil, { recursive: true, force: true, maxRetries: 10 });
  }
});
