// Closing a window from the keyboard in the real window leaves the page where
// it was: WebKit, unlike Chromium, kept the caret of the removed window at the
// end of the page and scrolled there.
import { test } from 'node:test';
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, position, quand, TITRE, touche } from './bureau.mjs';
import { attendreEtat } from './stockage.mjs';

// The picture of the page under the header (the left column), kept in a file.
// A page that moved differs by thousands of pixels; a corner drawn again may
// differ by a few, which is no move.
function photo(id, fichier) {
  spawnSync('import', ['-window', id, '-crop', '600x600+0+100', '+repage', fichier]);
  return fichier;
}
function ecart(id, repos) {
  const r = spawnSync('compare', ['-metric', 'AE', repos, photo(id, `${repos}.maintenant.png`), 'null:'], { encoding: 'utf8' });
  // Identical pictures differ by 0, which is no failure to read.
  const pixels = Number.parseFloat(r.stderr);
  return Number.isNaN(pixels) ? Infinity : pixels;
}
const IMMOBILE = 100;

test('« + Devis » ouvert en haut puis fermé par Échap, « Annuler » ou « × » : la page reste en haut', async () => {
  const hote = await demarrerHote();
  try {
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    await attendreEtat(hote.home, hote.port, (e) => e.devis.length > 0);
    const ajouter = await position(hote.url, '[data-action="ajouter"]');
    const avecFenetre = (page) => page.click('[data-action="ajouter"]');
    const annuler = await position(hote.url, '#form-devis [data-fermer]', { avant: avecFenetre });
    const croix = await position(hote.url, '.fermer', { avant: avecFenetre });
    // The resting picture, once the page has stopped changing (fonts, the total's count).
    const repos = photo(id, join(mkdtempSync(join(tmpdir(), 'tavolin-focus-')), 'repos.png'));
    await quand(async () => {
      await attendre(1000);
      const immobile = ecart(id, repos) <= IMMOBILE;
      if (!immobile) photo(id, repos);
      return immobile;
    }, 'la page immobile', 30000, 0);

    const fermetures = [
      ['Échap', () => touche(id, 'Escape')],
      ['Annuler', () => cliquer(id, annuler.x, annuler.y)],
      ['×', () => cliquer(id, croix.x, croix.y)],
      ['Échap', () => touche(id, 'Escape')],
    ];
    for (const [nom, fermer] of fermetures) {
      cliquer(id, ajouter.x, ajouter.y);
      await quand(() => ecart(id, repos) > IMMOBILE, 'la fenêtre du devis ouverte', 20000, 200);
      await attendre(500);
      fermer();
      // Back to the same picture: the window gone and the page not moved.
      await quand(() => ecart(id, repos) <= IMMOBILE, `la page en haut après ${nom}`, 10000, 200);
    }
  } finally {
    await hote.arreter();
  }
});
