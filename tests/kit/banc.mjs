// One real executable and one Chromium for a test file, and fresh pages on it.
import { before, after } from 'node:test';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';

export function banc() {
  const b = { hote: null, navigateur: null, erreurs: [] };

  before(async () => {
    b.hote = await demarrerHote();
    b.navigateur = await lancerNavigateur();
  });

  after(async () => {
    await b.navigateur?.fermer();
    await b.hote?.arreter();
  });

  // A new page on the served document (`suite` is the query, e.g. "?film");
  // `avant` runs before navigation (to install the fake clock, say).
  b.ouvrir = async (suite = '', avant) => {
    const page = await b.navigateur.contexte.newPage();
    page.on('pageerror', (e) => b.erreurs.push(e.message));
    if (avant) await avant(page);
    await page.goto(b.hote.url + suite);
    await page.waitForFunction(() => window.Elv !== undefined);
    return page;
  };

  return b;
}
