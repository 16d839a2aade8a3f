// The day simulator in the real page: it shows plainly that it simulates,
// works on a copy that never reaches the stored record, opens no messaging,
// and gives the record back as it was. And the last pass the loop card names.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { preparer, ouvrir, texte, devis, etatDe, NB, JOUR, CLE, enregistrerLiens, liensOuverts } from './aide.mjs';

let s;
before(async () => {
  s = await preparer();
  await enregistrerLiens(s.page);
});
after(async () => { await s.fermer(); });
const ouvre = (options) => ouvrir(s.page, s.hote.url, options);

// What storage holds once the frame after a change and its write have run.
const brut = (page) => page.evaluate(async (cle) => {
  await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 50)); });
  return localStorage.getItem(cle);
}, CLE);
const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const ecranEntier = (page) => page.evaluate(() => document.getElementById('bandeau').outerHTML
  + document.getElementById('page').innerHTML);
const aLHeure = (page, hm) => page.clock.setFixedTime(new Date(`${JOUR}T${hm}:00+02:00`));

async function exporter(page) {
  await page.click('[data-action="menu"]');
  const [t] = await Promise.all([page.waitForEvent('download'), page.click('[data-m="exporter"]')]);
  return (await readFile(await t.path())).toString('utf8');
}

const PASSE = `Dernier passage : aujourd'hui à 9${NB}h. Prochain : demain matin.`;

test("« Dernier passage » est l'heure du passage lui-même, quel que soit le nom d'un client", async (t) => {
  const p = s.page;
  await t.test('un « Plus tard » à 16:45 pour « Passage du Commerce » après le passage de 9 h', async () => {
    await ouvre({ etat: etatDe({ devis: [devis('pc', 6, { client: 'Passage du Commerce' })], derniereBoucle: '' }) });
    assert.equal(await texte(p, '#dernier-passage'), PASSE);
    await aLHeure(p, '16:45');
    await p.click('#v-pc-1 [data-action="plus-tard"]');
    assert.match(await texte(p, '#journal li'), /^12 oct.16\s?h\s?45Relance de Passage du Commerce reportée/);
    assert.equal(await texte(p, '#dernier-passage'), PASSE);
  });
  await t.test("un record gardé sans l'heure : la ligne la plus récente d'un passage lui-même", async () => {
    const passe = { jour: JOUR, heure: '09:00', type: 'boucle', html: true, texte: `<b>Passage</b>${NB}: 1 devis vérifié.` };
    const journal = [passe,
      { jour: JOUR, heure: '16:45', type: 'boucle', texte: `Relance de Passage du Commerce reportée (jusqu'au 14 oct.).` },
      { jour: JOUR, heure: '17:00', type: 'boucle', html: true, texte: 'Passage du Commerce : remis en attente.' }];
    await ouvre({ etat: etatDe({ journal }) });
    assert.equal(await texte(p, '#dernier-passage'), PASSE);
  });
});

test("« +1 jour », « +7 jours », une validation et le retour : le record et l'écran comme avant", async () => {
  const p = s.page;
  await ouvre();
  const avant = await brut(p);
  const ecran = await ecranEntier(p);
  const csv = await exporter(p);
  assert.equal(await p.locator('#bandeau .tampon-exemple').textContent(), 'Exemple, données fictives');

  await p.click('#jour-plus-1');
  assert.equal(await p.locator('#bandeau').isVisible(), true);
  assert.equal(await texte(p, '#bandeau'), `SimulationJours simulés${NB}: rien n'est enregistré ni envoyé. `
    + `«${NB}Revenir à aujourd'hui${NB}» rend vos devis tels qu'ils étaient.`);
  await p.click('[data-action="jour+7"]');
  assert.match(await texte(p, '#aujourdhui'), /^Mardi 20 octobre, jour simulé, \+8/);
  await p.click('#v-d5-1 [data-action="valider"]');
  assert.equal(await toast(p), `Simulation${NB}: rien n'est envoyé.`);
  assert.deepEqual(await liensOuverts(p), []);
  assert.match(await texte(p, '#v-d5-1'), /Relance 1 envoyée à M\. Petit par WhatsApp/);
  // Typed, then the page hidden and the window closing: the copy goes nowhere.
  await p.fill('#liste-valider textarea.message', 'Texte simulé');
  await p.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await p.evaluate(() => window.elvAvantFermeture());
  // The settings window says it; its changes go with the copy.
  await p.click('#carte-boucle [data-action="reglages"]');
  assert.equal(await texte(p, '.fenetre .note-simulation'),
    `Simulation en cours${NB}: ce que vous changez ici sera oublié au retour à aujourd'hui.`);
  await p.fill('[name="r1"]', '2');
  await p.click('#form-reglages [type="submit"]');
  assert.equal(await texte(p, '#regles b'), 'J+2');
  // The export gives the record, not the copy.
  assert.equal(await exporter(p), csv);
  await p.keyboard.press('Escape');
  await p.waitForTimeout(600);
  assert.equal(await brut(p), avant);

  await p.click('#jour-zero');
  await p.waitForTimeout(600);
  assert.equal(await brut(p), avant);
  assert.equal(await ecranEntier(p), ecran);
  assert.equal(await p.locator('.note-simulation').count(), 0);
});

test("une autre fenêtre enregistre pendant une simulation : son record s'affiche au retour, la copie n'est jamais stockée", async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ devis: [devis('a', 6), devis('b', 2)] }) });
  await p.click('#jour-plus-1');
  const autre = await p.context().newPage();
  await autre.clock.setFixedTime(new Date(`${JOUR}T10:00:00+02:00`));
  await autre.goto(s.hote.url);
  await autre.click('#devis-a [data-type="accepte"]');
  const sienne = await brut(autre);
  await autre.close();
  await p.waitForFunction(([cle, v]) => localStorage.getItem(cle) === v, [CLE, sienne]);
  // Still the simulation on screen, and the other window's record stored.
  assert.equal(await p.locator('#devis-a [data-type="accepte"]').count(), 1);
  await p.click('[data-action="jour+7"]');
  assert.equal(await brut(p), sienne);
  await p.click('#jour-zero');
  assert.equal(await texte(p, '#devis-a .statut'), 'Accepté');
  assert.equal(await texte(p, '#aujourdhui'), 'Lundi 12 octobre');
  assert.equal(await brut(p), sienne);
});

test('aucune erreur levée dans la page', () => {
  assert.deepEqual(s.erreurs, []);
});
