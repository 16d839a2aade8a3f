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

  // A page whose clock only moves by `page.clock.runFor`. The fake clock holds
  // for a whole browser context, so it gets a Chromium of its own, closed with
  // the page; `avant` runs before navigation.
  b.ouvrirHorloge = async (suite = '', avant) => {
    const navigateur = await lancerNavigateur();
    const page = await navigateur.contexte.newPage();
    page.on('pageerror', (e) => b.erreurs.push(e.message));
    page.on('close', () => navigateur.fermer());
    await page.clock.install({ time: new Date('2026-10-12T08:00:00') });
    if (avant) await avant(page);
    await page.goto(new URL(suite, b.hote.url).href);
    await page.waitForFunction(() => window.Elv !== undefined);
    await page.clock.pauseAt(new Date('2026-10-12T08:00:10'));
    return page;
  };

  return b;
}
