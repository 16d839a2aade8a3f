// The demo clock in Chromium: a small fixture scenario installed through
// Elv.film.installer, with its own drawing function and targets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { banc } from './banc.mjs';

const b = banc();

// Draws a scene whose targets depend on the time and on the window's width.
function installerScene() {
  const scene = document.createElement('div');
  scene.id = 'scene';
  scene.style.cssText = 'position:fixed;inset:0;z-index:1000;pointer-events:none';
  document.body.appendChild(scene);
  const boite = (id, classe, css) => {
    const e = document.createElement('div');
    if (id) e.id = id;
    if (classe) e.className = classe;
    e.style.cssText = `position:fixed;margin:0;padding:0;border:0;${css}`;
    return e;
  };
  const b1 = boite('b1', 'essai', 'left:100px;top:200px;width:200px;height:40px');
  const bis = boite('', 'essai', 'left:400px;top:200px;width:10px;height:10px');
  // Anchored to the right: it moves when the window is resized.
  const b2 = boite('b2', '', 'right:100px;top:50px;width:60px;height:30px');
  scene.append(b1, bis);
  window.rendus = [];
  window.alertes = [];
  const avertir = console.warn;
  console.warn = (...args) => {
    window.alertes.push(args);
    avertir(...args);
  };
  const film = Elv.film.installer({
    duree: 20,
    vue: 'essai',
    etapes: [{ t: 0, titre: 'Début' }],
    rendre(t) {
      window.rendus.push(t);
      scene.dataset.t = String(t);
      // b2 exists only from 3.9 s on: it must be measured just before its gesture.
      if (t >= 3.9) scene.append(b2);
      else b2.remove();
    },
    gestes: [
      { t: 1, cible: '#b1', appui: true },
      { t: 4, cible: '#b2', dx: 0, dy: 0 },
      { t: 6.4, cible: { x: 500, y: 300 } },
      { t: 8, cible: { x: 700, y: 500 }, trajet: 1.2 },
      { t: 9 },
      { t: 10, cible: '#absent', appui: true },
      { t: 11, cible: '.essai', appui: true, dx: 0, dy: 1 },
      { t: 11.8, cible: '#b1' },
    ],
  });
  return { memeObjet: film === window.film, cles: Object.keys(film).sort(), duree: film.duree, vue: film.vue,
    etapes: film.etapes, rendus: window.rendus.slice() };
}

test('installer publie window.film et dessine aussitôt le temps 0', async () => {
  const page = await b.ouvrir();
  const r = await page.evaluate(installerScene);
  assert.deepEqual(r, {
    memeObjet: true, cles: ['duree', 'etapes', 'pointeur', 'seek', 'vue'], duree: 20, vue: 'essai',
    etapes: [{ t: 0, titre: 'Début' }], rendus: [0],
  });
  await page.close();
});

test('seek borne le temps et marque la cible pressée pendant 0,25 s', async () => {
  const page = await b.ouvrir();
  await page.evaluate(installerScene);
  const seek = (t) => page.evaluate((x) => {
    window.rendus = [];
    window.film.seek(x);
    return { rendus: window.rendus, appuyes: [...document.querySelectorAll('.appuye')].map((e) => e.id || 'bis') };
  }, t);
  const cas = [
    [-5, 0, []],
    [100, 20, []],
    ['pas un nombre', 0, []],
    [null, 0, []],
    ['3', 3, []],
    [1, 1, ['b1']],
    [1.2, 1.2, ['b1']],
    [1.25, 1.25, []],
    // Only the first element matching the selector is pressed.
    [11.1, 11.1, ['b1']],
    [11.3, 11.3, []],
    // A press whose target is missing marks nothing.
    [10.1, 10.1, []],
  ];
  for (const [t, dessine, appuyes] of cas) {
    assert.deepEqual(await seek(t), { rendus: [dessine], appuyes }, `seek(${t})`);
  }
  await page.close();
});

test('pointeur se pose, presse, glisse et se cache comme le disent les gestes', async () => {
  const page = await b.ouvrir();
  const messages = [];
  page.on('console', (m) => { if (m.type() === 'warning') messages.push(m.text()); });
  await page.evaluate(installerScene);
  const largeur = await page.evaluate(() => window.innerWidth);
  const b2 = { x: largeur - 160, y: 50 };
  const cas = [
    [0.5, null],
    [1, { x: 200, y: 220, appui: true }],
    [1.1, { x: 200, y: 220, appui: true }],
    [1.25, { x: 200, y: 220, appui: false }],
    [3.3, { x: 200, y: 220, appui: false }],
    // Halfway through the default 0.7 s glide towards b2's top left corner.
    [3.65, { x: Math.round(200 + (b2.x - 200) / 2), y: Math.round(220 + (b2.y - 220) / 2), appui: false }],
    [4, { ...b2, appui: false }],
    [6.4, { x: 500, y: 300, appui: false }],
    [6.8, { x: 500, y: 300, appui: false }],
    [7.4, { x: 600, y: 400, appui: false }],
    [8, { x: 700, y: 500, appui: false }],
    [8.9, { x: 700, y: 500, appui: false }],
    [9, null],
    [9.9, null],
    // Missing target: no pointer until the next gesture, and no glide into it.
    [10, null],
    [10.9, null],
    [11, { x: 100, y: 240, appui: true }],
    [11.1, { x: 100, y: 240, appui: true }],
    // The glide towards the next gesture wins over a press still running.
    [11.2, { x: 101, y: 240, appui: false }],
    [11.5, { x: 169, y: 226, appui: false }],
    [11.8, { x: 200, y: 220, appui: false }],
    [40, { x: 200, y: 220, appui: false }],
    ['abc', null],
  ];
  for (const [t, attendu] of cas) {
    assert.deepEqual(await page.evaluate((x) => window.film.pointeur(x), t), attendu, `pointeur(${t})`);
  }
  assert.ok(messages.some((m) => m === 'film : cible introuvable #absent 10'), messages.join('\n'));
  await page.close();
});

test("mesurer laisse la page au dernier seek et n'a lieu qu'une fois par taille de fenêtre", async () => {
  const page = await b.ouvrir();
  await page.evaluate(installerScene);
  const mesure = (t) => page.evaluate((x) => {
    window.rendus = [];
    const p = window.film.pointeur(x);
    return { p, rendus: window.rendus, affiche: document.getElementById('scene').dataset.t };
  }, t);
  await page.evaluate(() => window.film.seek(2));
  const premiere = await mesure(4);
  // One drawing per selector target just before its gesture, then back to 2.
  assert.deepEqual(premiere.rendus, [0.95, 3.95, 9.95, 10.95, 11.75, 2]);
  assert.equal(premiere.affiche, '2');
  assert.deepEqual(await mesure(4), { ...premiere, rendus: [] });

  await page.setViewportSize({ width: 1000, height: 700 });
  const apres = await mesure(4);
  assert.equal(apres.rendus.length, 6);
  assert.deepEqual(apres.p, { x: 840, y: 50, appui: false });
  assert.equal(apres.affiche, '2');
  assert.deepEqual((await mesure(4)).rendus, []);
  await page.close();
});

test('sans aucun seek, mesurer laisse la page dessinée à 0', async () => {
  const page = await b.ouvrir();
  const r = await page.evaluate(() => {
    window.rendus = [];
    const film = Elv.film.installer({
      duree: 5,
      rendre: (t) => window.rendus.push(t),
      gestes: [{ t: 0, cible: 'body' }, { t: 2, cible: { x: 1, y: 2 } }],
    });
    window.rendus = [];
    return { p: film.pointeur(0), rendus: window.rendus };
  });
  assert.equal(r.rendus.at(-1), 0);
  assert.equal(r.p.appui, false);
  await page.close();
});

test('quand les polices finissent de charger, la dernière image est redessinée et les cibles mesurées à nouveau', async () => {
  const page = await b.ouvrir();
  await page.evaluate(installerScene);
  await page.evaluate(() => {
    window.film.seek(7);
    window.film.pointeur(7);
    window.rendus = [];
  });
  const r = await page.evaluate(async () => {
    const police = new FontFace('Essai absent', 'url(/police-absente.woff2)');
    document.fonts.add(police);
    await police.load().catch(() => {});
    await document.fonts.ready;
    // Let the redraw queued on the fonts' readiness run.
    await new Promise((fin) => requestAnimationFrame(() => fin()));
    const redessins = window.rendus.slice();
    window.rendus = [];
    window.film.pointeur(7);
    return { redessins, remesure: window.rendus.length };
  });
  assert.deepEqual(r.redessins, [7]);
  assert.equal(r.remesure, 6);
  await page.close();
});
