// The layout at a desk and on a phone, the fonts, and screenshots to look at
// (tests/artefacts/, not compared to pixels; `make captures` copies the wide one to docs/).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { RACINE } from '../outils/hote.mjs';
import { preparer, ouvrir } from './aide.mjs';

export const ARTEFACTS = join(RACINE, 'tests/artefacts');

let s;
before(async () => { s = await preparer(); mkdirSync(ARTEFACTS, { recursive: true }); });
after(async () => { await s.fermer(); });

const BLOCS = ['#carte-total', '#bloc-valider', '#bloc-devis', '#carte-boucle', '.carte-journal'];

// Position of each block, whether the page overflows sideways, and the total's lines.
const mesurer = (page) => page.evaluate((blocs) => {
  const boites = blocs.map((b) => document.querySelector(b).getBoundingClientRect()).map((r) => ({ x: r.left, y: r.top + scrollY, l: r.width }));
  const plage = document.createRange();
  plage.selectNodeContents(document.getElementById('total'));
  const lignes = new Set(Array.from(plage.getClientRects(), (r) => Math.round(r.top))).size;
  return { boites, debord: document.documentElement.scrollWidth - innerWidth, lignes };
}, BLOCS);

const taille = async (l, h) => { await s.page.setViewportSize({ width: l, height: h }); };

for (const [l, h] of [[1280, 860], [390, 844]]) {
  test(`${l}×${h} : pas de débordement sur le côté, total sur une ligne, les deux familles chargées, capture`, async () => {
    const p = s.page;
    await taille(l, h);
    await ouvrir(p, s.hote.url);
    await p.evaluate(() => document.fonts.ready);
    const m = await mesurer(p);
    assert.ok(m.debord <= 0, `la page est trop large de ${m.debord}px`);
    assert.equal(m.lignes, 1);
    const familles = await p.evaluate(() => [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, '')));
    assert.ok(familles.includes('Bricolage Grotesque'), familles.join());
    assert.ok(familles.includes('Caveat'), familles.join());
    assert.deepEqual(await p.evaluate(() => [document.fonts.check('16px "Bricolage Grotesque"'), document.fonts.check('700 26px Caveat')]), [true, true]);
    await p.screenshot({ path: join(ARTEFACTS, `ecran-${l}x${h}.png`) });
    await p.screenshot({ path: join(ARTEFACTS, `ecran-${l}x${h}-entier.png`), fullPage: true });
  });
}

test("ordre du téléphone jusqu'à 999px, deux colonnes à partir de 1000px", async (t) => {
  const p = s.page;
  for (const l of [390, 999]) {
    await t.test(`${l}px : une colonne, l'essentiel d'abord`, async () => {
      await taille(l, 844);
      await ouvrir(p, s.hote.url);
      const { boites } = await mesurer(p);
      for (let i = 1; i < boites.length; i++) assert.ok(boites[i].y > boites[i - 1].y, `${BLOCS[i]} sous ${BLOCS[i - 1]}`);
      assert.ok(boites.every((b) => Math.abs(b.x - boites[0].x) < 1));
    });
  }
  for (const l of [1000, 1280]) {
    await t.test(`${l}px : deux colonnes`, async () => {
      await taille(l, 860);
      await ouvrir(p, s.hote.url);
      const [total, valider, devis, boucle, journal] = (await mesurer(p)).boites;
      assert.equal(total.l, 400);
      assert.equal(valider.x - (total.x + total.l), 24);
      assert.equal(Math.round(valider.y), Math.round(total.y));
      assert.ok(boucle.x === total.x && journal.x === total.x && devis.x === valider.x);
      assert.ok(boucle.y > total.y && journal.y > boucle.y && devis.y > valider.y);
      // The left column sticks under the header.
      await p.evaluate(() => scrollTo(0, 600));
      assert.equal(await p.locator('.colonne-gauche').evaluate((c) => Math.round(c.getBoundingClientRect().top)), 78);
    });
  }
});

test('en-tête étroit, impression, démonstration et grain', async () => {
  const p = s.page;
  await taille(500, 800);
  await ouvrir(p, s.hote.url);
  assert.equal(await p.locator('.sep').isHidden(), true);
  assert.equal(await p.locator('.titre-outil small').isHidden(), true);
  assert.equal(await p.locator('.titre-outil').evaluate((e) => getComputedStyle(e).fontSize), '18px');

  // The grain lies over everything but never catches a click.
  const dessus = await p.evaluate(() => {
    const r = document.querySelector('[data-action="ajouter"]').getBoundingClientRect();
    return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).dataset.action;
  });
  assert.equal(dessus, 'ajouter');

  await p.emulateMedia({ media: 'print' });
  for (const sel of ['.entete', '#bandeau', '.pied-public']) assert.equal(await p.locator(sel).isHidden(), true, sel);
  assert.equal(await p.evaluate(() => getComputedStyle(document.body, '::after').display), 'none');
  await p.emulateMedia({ media: 'screen' });

  await p.goto(`${s.hote.url}?film`);
  await p.waitForFunction(() => document.documentElement.classList.contains('film'));
  assert.equal(await p.locator('.pied-public').isHidden(), true);
  assert.equal(await p.locator('#journal').evaluate((j) => j.offsetWidth - j.clientWidth), 0, 'pas de barre de défilement');
});
