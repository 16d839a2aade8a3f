// The results window in the real page: its figures, tables and chart for each
// period, its export, its keyboard use and axe-core at a desk and on a phone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { preparer, ouvrir, etatDe, NB } from './aide.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const euros = (n) => `${n.toLocaleString('fr-FR').replace(/\s/g, NB)}${NB}€`;

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });

const rel = (n, jour, canal) => ({ n, jour, heure: '09:00', canal });
const q = (id, dateEnvoi, montant, statut, relances = [], reponse = null) => ({
  id, numero: `D-${id}`, client: `Client ${id}`, objet: `Objet ${id}`, montant, dateEnvoi,
  email: `${id}@example.com`, tel: '', canal: 'email', statut, relances, ...(reponse ? { reponse: { jour: reponse } } : {}),
});

// One simulated day: the tool's day is 13 October 2026, the computer's the 12th.
const ETAT = etatDe({
  decalage: 1,
  derniereBoucle: '2026-10-13',
  devis: [
    q('a', '2026-10-01', 1000, 'accepte', [], '2026-10-04'),
    q('b', '2026-09-01', 2000, 'accepte', [rel(1, '2026-09-06', 'whatsapp')], '2026-09-06'),
    q('c', '2026-08-01', 3000, 'refuse', [rel(1, '2026-08-06', 'email'), rel(2, '2026-08-13', 'sms')], '2026-08-20'),
    q('d', '2026-07-01', 500, 'classe', [rel(1, '2026-07-06', 'email'), rel(2, '2026-07-13', 'email')], '2026-07-21'),
    q('k', '2026-10-13', 700, 'attente'),
    q('m', '2025-12-10', 600, 'refuse', [], '2025-12-15'),
    q('h', '2025-10-15', 400, 'accepte', [], '2025-10-20'),
  ],
});

// What the window shows, read from its markup.
const lire = (p) => p.evaluate(() => {
  const f = document.querySelector('#fenetre-zone .fenetre');
  const lignes = (sel) => Array.from(f.querySelectorAll(`${sel} tbody tr`), (tr) => Array.from(tr.children, (c) => c.textContent));
  return {
    titre: f.querySelector('#fenetre-titre').textContent,
    presse: Array.from(f.querySelectorAll('[data-periode][aria-pressed="true"]'), (b) => b.textContent),
    chiffres: Array.from(f.querySelectorAll('#resultats-chiffres > div'), (d) => [
      d.querySelector('dt').textContent, ...Array.from(d.querySelector('dd').children, (c) => c.textContent)]),
    etapes: lignes('#resultats-etapes'),
    canaux: lignes('#resultats-canaux'),
    mois: Array.from(f.querySelectorAll('#resultats-graphique .resultats-mois'), (g) => ({
      mois: g.getAttribute('data-mois'),
      libelle: g.querySelector('text.mois').textContent,
      envoye: Number(g.querySelector('.barre-envoye').getAttribute('data-montant')),
      accepte: Number(g.querySelector('.barre-accepte').getAttribute('data-montant')),
      hEnvoye: Number(g.querySelector('.barre-envoye').getAttribute('height')),
      hAccepte: Number(g.querySelector('.barre-accepte').getAttribute('height')),
    })),
    table: lignes('#resultats-mois'),
  };
});

async function ouvrirResultats(p, etat = ETAT) {
  await ouvrir(p, s.hote.url, { etat });
  await p.click('[data-action="resultats"]');
  await p.waitForSelector('#fenetre-zone #resultats-chiffres');
}

const MOIS_12 = ['nov.', 'déc.', 'janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.', 'oct.'];

test('la fenêtre sur les 12 derniers mois : chiffres, tableaux et graphique', async () => {
  const p = s.page;
  await p.setViewportSize({ width: 1280, height: 860 });
  await ouvrirResultats(p);
  const r = await lire(p);
  assert.equal(r.titre, 'Résultats');
  assert.deepEqual(r.presse, ['12 derniers mois']);
  // Six quotes from 1 November 2025 to the simulated day (k, sent that day, included).
  assert.deepEqual(r.chiffres, [
    ['Devis envoyés', '6', euros(7800)],
    ['Acceptés', '2', euros(3000)],
    ["Taux d'acceptation", `40${NB}%`, '2 sur 5 décidés'],
    ['Délai médian de réponse', '5 jours', "de l'envoi à la réponse"],
    ['Gagnés après une relance', '1', euros(2000)],
  ]);
  assert.deepEqual(r.etapes, [
    ['Sans relance', '2', '1', `50${NB}%`, euros(1000)],
    ['Après 1 relance', '1', '1', `100${NB}%`, euros(2000)],
    ['Après 2 relances', '2', '0', `0${NB}%`, euros(0)],
  ]);
  assert.deepEqual(r.canaux, [
    ['e-mail', '1', '0', `0${NB}%`, euros(0)],
    ['WhatsApp', '1', '1', `100${NB}%`, euros(2000)],
    ['SMS', '1', '0', `0${NB}%`, euros(0)],
  ]);
  // The chart: twelve months, oldest left, two bars each on one scale.
  assert.deepEqual(r.mois.map((m) => m.libelle), MOIS_12);
  assert.equal(r.mois[0].mois, '2025-11');
  const montants = Object.fromEntries(r.mois.filter((m) => m.envoye).map((m) => [m.mois, [m.envoye, m.accepte]]));
  assert.deepEqual(montants, { '2025-12': [600, 0], '2026-07': [500, 0], '2026-08': [3000, 0], '2026-09': [2000, 2000], '2026-10': [1700, 1000] });
  const plein = Math.max(...r.mois.map((m) => m.hEnvoye));
  for (const m of r.mois) {
    assert.ok(Math.abs(m.hEnvoye - (plein * m.envoye) / 3000) <= 0.1, m.mois);
    assert.ok(Math.abs(m.hAccepte - (plein * m.accepte) / 3000) <= 0.1, m.mois);
  }
  assert.ok(plein > 100);
  // Its text alternative holds the same figures.
  assert.deepEqual(r.table.at(-1), ['octobre 2026', euros(1700), euros(1000)]);
  assert.equal(r.table.length, 12);
});

test('le choix de la période recalcule tout et garde le focus', async () => {
  const p = s.page;
  await ouvrirResultats(p);
  // The window opens on its first period button.
  assert.equal(await p.evaluate(() => document.activeElement.getAttribute('data-periode')), '12mois');
  const cas = [
    ['annee', 'Cette année', ['5', euros(7200)], `50${NB}%`, 10],
    ['tout', 'Tout', ['7', euros(8200)], `50${NB}%`, 12],
    ['12mois', '12 derniers mois', ['6', euros(7800)], `40${NB}%`, 12],
  ];
  for (const [code, libelle, envoyes, taux, nbMois] of cas) {
    await p.locator(`[data-periode="${code}"]`).focus();
    await p.keyboard.press('Enter');
    const r = await lire(p);
    assert.deepEqual(r.presse, [libelle]);
    assert.deepEqual(r.chiffres[0].slice(1), envoyes, code);
    assert.equal(r.chiffres[2][1], taux, code);
    assert.equal(r.mois.length, nbMois, code);
    assert.equal(await p.evaluate(() => document.activeElement.getAttribute('data-periode')), code);
  }
  // "Tout" goes back to October 2025, thirteen months: the last twelve show.
  await p.click('[data-periode="tout"]');
  assert.deepEqual((await lire(p)).mois.map((m) => m.libelle), MOIS_12);
});

test("un mois du graphique montre ses montants au focus, et au survol", async () => {
  const p = s.page;
  await ouvrirResultats(p);
  const g = p.locator('#resultats-graphique .resultats-mois[data-mois="2026-09"]');
  const visible = () => g.locator('.lecture').evaluate((t) => getComputedStyle(t).visibility);
  assert.equal(await visible(), 'hidden');
  assert.equal(await g.getAttribute('aria-label'), `septembre 2026${NB}: envoyé ${euros(2000)}, accepté ${euros(2000)}`);
  await g.focus();
  assert.equal(await visible(), 'visible');
  assert.equal(await g.locator('.lecture').textContent(), `${euros(2000)} / ${euros(2000)}`);
  await p.locator('[data-periode="annee"]').focus();
  await p.locator('#resultats-graphique .resultats-mois[data-mois="2026-08"]').hover();
  assert.equal(await p.locator('#resultats-graphique [data-mois="2026-08"] .lecture').evaluate((t) => getComputedStyle(t).visibility), 'visible');
});

test("l'export écrit les chiffres de la période affichée, en CSV", async () => {
  const p = s.page;
  await ouvrirResultats(p);
  const exporter = async () => {
    const [t] = await Promise.all([p.waitForEvent('download'), p.click('[data-r="exporter"]')]);
    return { nom: t.suggestedFilename(), contenu: (await readFile(await t.path())).toString('utf8') };
  };
  const douze = await exporter();
  assert.match(douze.nom, /^resultats-12mois-\d{4}-\d{2}-\d{2}-\d{4}\.csv$/);
  const lignes = douze.contenu.split('\r\n');
  assert.deepEqual(lignes.slice(0, 8), [
    '\ufefftableau;ligne;envoyes;montant_envoye;decides;acceptes;taux_pourcent;montant_accepte',
    'ensemble;12 derniers mois;6;7800;5;2;40;3000',
    'etape;Sans relance;;;2;1;50;1000',
    'etape;Après 1 relance;;;1;1;100;2000',
    'etape;Après 2 relances;;;2;0;0;0',
    'canal;e-mail;;;1;0;0;0',
    'canal;WhatsApp;;;1;1;100;2000',
    'canal;SMS;;;1;0;0;0',
  ]);
  assert.deepEqual(lignes.slice(8).map((l) => l.split(';')[1]), ['11/2025', '12/2025', '01/2026', '02/2026', '03/2026',
    '04/2026', '05/2026', '06/2026', '07/2026', '08/2026', '09/2026', '10/2026']);
  assert.equal(lignes.at(-1), 'mois;10/2026;2;1700;1;1;100;1000');
  await p.click('[data-periode="annee"]');
  const annee = await exporter();
  assert.match(annee.nom, /^resultats-annee-/);
  assert.equal(annee.contenu.split('\r\n')[1], 'ensemble;Cette année;5;7200;4;2;50;3000');
  // Exporting leaves the window open and the record as it was.
  assert.equal(await p.locator('#fenetre-zone .fenetre').count(), 1);
});

test("Échap ferme la fenêtre et rend le focus au bouton ; Tab tourne dans la fenêtre", async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url, { etat: ETAT });
  await p.locator('[data-action="resultats"]').focus();
  await p.keyboard.press('Enter');
  await p.waitForSelector('#fenetre-zone #resultats-chiffres');
  const dedans = () => p.evaluate(() => !!document.activeElement?.closest('#fenetre-zone .fenetre'));
  for (let i = 0; i < 25; i++) {
    await p.keyboard.press('Tab');
    assert.ok(await dedans(), `tabulation ${i + 1}`);
  }
  await p.keyboard.press('Shift+Tab');
  assert.ok(await dedans());
  await p.keyboard.press('Escape');
  assert.equal(await p.locator('#fenetre-zone .fenetre').count(), 0);
  assert.equal(await p.evaluate(() => document.activeElement.getAttribute('data-action')), 'resultats');
});

test("l'exemple a des résultats à montrer", async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url);
  // The first screen is the eight quotes' as before.
  assert.equal(await p.locator('#total').textContent(), euros(20770));
  await p.click('[data-action="resultats"]');
  const r = await lire(p);
  assert.equal(r.chiffres[2][1], `64${NB}%`);
  assert.deepEqual(r.etapes.map((l) => l.slice(0, 3)), [['Sans relance', '3', '2'], ['Après 1 relance', '5', '4'], ['Après 2 relances', '3', '1']]);
  assert.ok(r.mois.filter((m) => m.accepte > 0).length >= 5);
});

// The serious and critical findings of axe-core on what the page shows now.
async function auditer(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')}`));
}

for (const [l, h] of [[1280, 860], [390, 844]]) {
  test(`${l}px : aucun défaut axe-core sérieux, rien ne déborde sur le côté`, async () => {
    const p = s.page;
    await p.setViewportSize({ width: l, height: h });
    await ouvrirResultats(p);
    assert.deepEqual(await auditer(p), []);
    const debord = await p.evaluate(() => {
      const f = document.querySelector('#fenetre-zone .fenetre');
      return { fenetre: f.scrollWidth - f.clientWidth, page: document.documentElement.scrollWidth - innerWidth };
    });
    assert.deepEqual(debord, { fenetre: 0, page: 0 });
    await p.click('[data-periode="tout"]');
    assert.deepEqual(await auditer(p), []);
  });
}

test("aucune erreur dans la page", () => {
  assert.deepEqual(s.erreurs, []);
});
