// Text typed into a message in the real window is still there at the next
// start, when the window is closed right after the typing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fermer, position, TITRE, touche } from './bureau.mjs';
import { attendreEtat, lireRecord } from './stockage.mjs';

// Types `mot` at the end of the first message, then does `ensuite` and closes
// the window at once; gives that item's text as the next start finds it.
async function taperPuisFermer(mot, ensuite) {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  try {
    const hote = await demarrerHote({ home });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    await attendreEtat(home, hote.port, (e) => e.aValider.length > 0);
    // Near the end of the first message area.
    const cible = await position(hote.url, 'textarea.message', { auBas: 12, lire: 'data-id' });
    cliquer(id, cible.x, cible.y);
    touche(id, 'ctrl+End');
    touche(id, ...mot.split(''));
    ensuite(id);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });

    const suivant = await demarrerHote({ home });
    try {
      const id2 = await attendreFenetre(TITRE, suivant.enfant);
      await attendreDessin(id2);
      await attendre(1500);
      fermer(id2);
      await suivant.fin;
      // The storage's last write may not be on disk yet at exit; the start
      // takes the newer of it and the host's file.
      const etat = lireRecord(home, suivant.port);
      return etat.aValider.find((v) => v.id === cible.valeur).texte;
    } finally {
      await suivant.arreter();
    }
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
}

test('texte tapé, champ quitté et fenêtre fermée aussitôt : le texte est là au redémarrage', async () => {
  const texte = await taperPuisFermer('merci', (id) => touche(id, 'Tab'));
  assert.ok(texte.endsWith('merci'), texte);
});

// The window's close asks the page to write what is pending and waits for its
// answer; keys still queued in the web view reach the page before it answers.
test('texte tapé et fenêtre fermée aussitôt : le texte est là au redémarrage', async () => {
  const texte = await taperPuisFermer('merci', () => {});
  assert.ok(texte.endsWith('merci'), texte);
});
