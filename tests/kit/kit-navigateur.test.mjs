// The kit as the real executable serves it, in Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { banc } from './banc.mjs';
import { CAS_FORMATS } from '../node/kit/cas-formats.mjs';
import { MEMBRES } from '../node/kit/membres.mjs';

const b = banc();

test("le kit publie chaque membre, et le drapeau de démonstration suit l'adresse", async () => {
  const page = await b.ouvrir('?x=1');
  const etat = await page.evaluate((membres) => ({
    manquants: membres.filter((m) => !(m in window.Elv)),
    FILM: Elv.FILM,
    x: Elv.params.get('x'),
    racine: document.documentElement.classList.contains('film'),
    nbsp: Elv.NBSP.charCodeAt(0),
    film: Object.keys(Elv.film).sort(),
    coche: Elv.COCHE_SVG,
  }), MEMBRES);
  assert.deepEqual(etat.manquants, []);
  assert.equal(etat.FILM, false);
  assert.equal(etat.x, '1');
  assert.equal(etat.racine, false);
  assert.equal(etat.nbsp, 0xa0);
  assert.deepEqual(etat.film, ['actif', 'borne', 'compte', 'doux', 'installer', 'prog', 'tape']);
  assert.match(etat.coche, /^<svg class="coche" viewBox="0 0 30 24" aria-hidden="true"/);
  await page.close();

  for (const suite of ['?film', '?film=1', '?a=2&film=']) {
    const demo = await b.ouvrir(suite);
    assert.deepEqual(await demo.evaluate(() => [
      Elv.FILM, Elv.film.actif, document.documentElement.classList.contains('film'),
      Elv.aujourdhui(), Elv.maintenant(),
    ]), [true, true, true, '2026-10-12', '09:00'], suite);
    await demo.close();
  }
});

test('les formats fr-FR de Chromium donnent les mêmes textes que ceux de Node', async () => {
  const page = await b.ouvrir();
  const obtenus = await page.evaluate((cas) => cas.map(([membre, args]) => Elv[membre](...args)), CAS_FORMATS);
  CAS_FORMATS.forEach(([membre, args, attendu], i) => {
    assert.equal(obtenus[i], attendu, `${membre}(${args.map(String).join(', ')})`);
  });
  await page.close();
});

test('jours et heures sur le calendrier local du navigateur', async () => {
  const page = await b.ouvrir();
  assert.deepEqual(await page.evaluate(() => [
    Elv.ecartJours('2026-03-28', '2026-03-30'),
    Elv.ajouterJours('2026-10-24', 2),
    Elv.dateLongue('2026-10-01'),
    Elv.iso(new Date()) === Elv.aujourdhui(),
    /^\d\d:\d\d$/.test(Elv.maintenant()),
    Elv.lireDate('31/02/2026'),
  ]), [2, '2026-10-26', 'jeudi 1er octobre', true, true, '']);
  assert.deepEqual(b.erreurs, []);
  await page.close();
});
