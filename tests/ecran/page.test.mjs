// The start-up sequence and the day check in the real page, served by the real
// executable and run by Chromium with its clock set.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { hasard, sauvegardeCassee } from '../node/relances/hasard.mjs';

let hote;
let nav;
const erreurs = [];

before(async () => {
  hote = await demarrerHote();
  nav = await lancerNavigateur();
});
after(async () => {
  await nav?.fermer();
  await hote?.arreter();
});

// Paris time, as the browser's zone.
const heureParis = (jour, hm) => new Date(`${jour}T${hm}:00+02:00`);

async function ouvrir(jour, hm) {
  const page = await nav.contexte.newPage();
  page.on('pageerror', (e) => erreurs.push(e.message));
  await page.clock.install({ time: heureParis(jour, hm) });
  await page.goto(hote.url);
  await page.waitForFunction(() => document.getElementById('total').textContent !== '0 €');
  return page;
}

const stocke = (page) => page.evaluate(async () => {
  await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 50)); });
  return JSON.parse(localStorage.getItem('elvarin.relances'));
});
const passages = (etat) => etat.journal.filter((l) => l.type === 'boucle' && l.html).map((l) => l.jour);

// The browser gives a headless page no way to be hidden, so its visibility is
// stood in for and the change announced as the browser would.
function visibilite(page, visible) {
  return page.evaluate((v) => {
    Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { value: !v, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, visible);
}

test("le premier démarrage fait le passage sur l'exemple et l'enregistre", async () => {
  const page = await ouvrir('2026-10-12', '09:00');
  const etat = await stocke(page);
  assert.equal(etat.exemple, true);
  assert.equal(etat.derniereBoucle, '2026-10-12');
  assert.deepEqual(etat.aValider.map((it) => it.id), ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']);
  assert.deepEqual(passages(etat), ['2026-10-12']);
  assert.match(await page.locator('#journal li').first().innerText(), /Passage\u00a0: 7 devis vérifiés/);
  assert.equal(await page.locator('#journal li b').first().innerText(), 'Passage');
  await page.close();
});

test('rouvrir le même jour ne fait aucun passage, la minuterie de la minute non plus', async () => {
  const page = await ouvrir('2026-10-12', '15:00');
  await page.clock.runFor(5 * 60 * 1000);
  assert.deepEqual(passages(await stocke(page)), ['2026-10-12']);
  await page.close();
});

test("le jour qui change pendant que l'outil est ouvert fait le passage dans la minute", async () => {
  const page = await ouvrir('2026-10-12', '23:59');
  await page.clock.runFor(50 * 1000);
  assert.deepEqual(passages(await stocke(page)), ['2026-10-12']);
  // Midnight is 10 s away; a minute after it the pass has run, once.
  await page.clock.runFor(70 * 1000);
  const etat = await stocke(page);
  assert.deepEqual(passages(etat), ['2026-10-12', '2026-10-13']);
  assert.equal(etat.derniereBoucle, '2026-10-13');
  await page.clock.runFor(3 * 60 * 1000);
  assert.deepEqual(passages(await stocke(page)), ['2026-10-12', '2026-10-13']);
  await page.close();
});

test('redevenue visible un autre jour, la page fait le passage aussitôt', async () => {
  const page = await ouvrir('2026-10-13', '18:00');
  await visibilite(page, false);
  // The next day comes while hidden; the clock jumps without running the timer.
  await page.clock.setSystemTime(heureParis('2026-10-14', '08:00'));
  assert.deepEqual(passages(await stocke(page)), ['2026-10-12', '2026-10-13']);
  await visibilite(page, true);
  // The record is written once the frame is drawn.
  await page.clock.runFor(200);
  const etat = await stocke(page);
  assert.deepEqual(passages(etat), ['2026-10-12', '2026-10-13', '2026-10-14']);
  assert.equal(etat.journal.at(-1).heure, '08:00');
  // Hiding and showing again on the same day does nothing more.
  await visibilite(page, false);
  await visibilite(page, true);
  await page.clock.runFor(200);
  assert.equal(passages(await stocke(page)).length, 3);
  await page.close();
});

test("un record stocké aux listes abîmées s'ouvre, passe et est stocké entier", async () => {
  const page = await ouvrir('2026-10-14', '09:00');
  await page.evaluate(() => localStorage.setItem('elvarin.relances', JSON.stringify({
    version: 1, devis: [{ id: 'd1', client: 'Mme <i>X</i>', objet: 'Porte', montant: 1000, dateEnvoi: '2026-10-01',
      email: '', tel: '0612345678', canal: 'sms', statut: 'attente' }], aValider: 'rien', journal: null,
  })));
  await page.reload();
  await page.waitForFunction(() => document.getElementById('total').textContent.includes('1'));
  const etat = await stocke(page);
  assert.deepEqual(etat.aValider.map((it) => it.id), ['v-d1-1']);
  assert.equal(etat.journal.length, 1);
  assert.deepEqual(etat.devis[0].relances, []);
  assert.match(await page.locator('#journal').innerText(), /Mme <i>X<\/i>/);
  await page.close();
});

test("une sauvegarde restaurée : refusée si elle est mal formée, et le balisage de son journal ne s'exécute jamais", async () => {
  const page = await ouvrir('2026-10-14', '10:00');
  const avant = await page.evaluate(() => localStorage.getItem('elvarin.relances'));
  const questions = [];
  const repondre = (d) => { questions.push(d.message()); d.accept(); };
  const restaurer = async (texte) => {
    await page.locator('[data-action="menu"]').first().click();
    const choix = page.waitForEvent('filechooser');
    await page.locator('[data-m="restaurer"]').click();
    page.on('dialog', repondre);
    await (await choix).setFiles({ name: 'sauvegarde.json', mimeType: 'application/json', buffer: Buffer.from(texte) });
    await page.waitForFunction(() => document.querySelector('.toast.visible'));
    page.off('dialog', repondre);
    const t = await page.locator('.toast').innerText();
    await page.evaluate(() => document.querySelector('.toast').classList.remove('visible'));
    return t;
  };
  for (const texte of ['pas du json', '{"devis":[1,2]}', '{"devis":[{"client":"sans id"}]}', '{"aValider":[]}']) {
    assert.equal(await restaurer(texte), "Ce fichier n'est pas une sauvegarde des relances.");
    assert.equal(await page.evaluate(() => localStorage.getItem('elvarin.relances')), avant);
  }
  const piege = JSON.stringify({
    version: 1, devis: [{ id: 'd1', client: 'A', montant: 5, statut: 'attente', dateEnvoi: '2026-10-14', relances: [] }],
    derniereBoucle: '2026-10-14',
    journal: [{ jour: '2026-10-14', heure: '09:00', type: 'boucle', html: true,
      texte: '<b>Passage</b> : <img src=x onerror="window.pirate=1"><a href="javascript:window.pirate=2">lien</a>' }],
  });
  // Only a file that is a backup asks before it replaces the data.
  assert.deepEqual(questions, []);
  assert.equal(await restaurer(piege), 'Sauvegarde restaurée\u00a0: 1 devis.');
  assert.deepEqual(questions, ['Remplacer vos données par la sauvegarde «\u00a0sauvegarde.json\u00a0» ?']);
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => window.pirate), undefined);
  assert.equal(await page.locator('#journal img, #journal a').count(), 0);
  assert.match(await page.locator('#journal').innerText(), /<img src=x onerror="window.pirate=1">/);
  assert.equal(await page.locator('#journal b').first().innerText(), 'Passage');
  const etat = await stocke(page);
  assert.deepEqual([etat.aValider, etat.journal.length], [[], 1]);
  await page.close();
});

test("des records abîmés générés dans le stockage : la page s'ouvre, dessine et les stocke entiers", async () => {
  const page = await ouvrir('2026-10-14', '11:00');
  const modele = await stocke(page);
  const alea = hasard(4242);
  for (let i = 0; i < 40; i++) {
    const casse = sauvegardeCassee(alea, modele);
    await page.evaluate((t) => localStorage.setItem('elvarin.relances', t), casse);
    await page.reload();
    await page.waitForFunction(() => document.getElementById('aujourdhui').textContent !== '');
    // Loading writes nothing; whatever the tool did write is whole.
    const ecrit = await page.evaluate(() => localStorage.getItem('elvarin.relances'));
    if (ecrit === casse) continue;
    const etat = JSON.parse(ecrit);
    assert.ok([etat.devis, etat.aValider, etat.journal].every(Array.isArray), `n° ${i}`);
  }
  await page.close();
});

test('aucune erreur levée dans la page', () => {
  assert.deepEqual(erreurs, []);
});
