// The screen with 5,000 quotes, all due, in Chromium on the page served by the
// real executable, driven through its own buttons and fields: importing 5,000
// rows, one answer ("Accepté"), one "Plus tard", and one keystroke in a
// message. Each figure is printed beside its floor measured in the same page:
// writing the whole record (JSON.stringify + setItem of the same state) plus
// one 16 ms frame for an action; that plus drawing the same rows as plain
// markup for the import; splitting the same text for reading the CSV.
// Medians of TOURS runs (at least 5). Figures only; nothing fails on time.
import { demarrerHote } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';
import { mediane } from './outils/mesures.mjs';

const DEVIS = 5000;
const TOURS = Math.max(5, Number(process.env.TOURS || 5));
const CLE = 'elvarin.relances';
const CADRE = 16;


function jourIso(decalage) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + decalage);
  const z = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${z(d.getMonth() + 1)}-${z(d.getDate())}`;
}

// 5,000 waiting quotes, each between 6 and 18 days old with no follow-up: the
// first pass prepares a follow-up for every one.
function etatDu() {
  const devis = Array.from({ length: DEVIS }, (_, i) => ({
    id: `d${i}`, numero: `D-2026-${i}`, client: `Client ${i} & fils`, objet: `Travaux n° ${i}`,
    montant: 500 + (i % 97) * 37.5, dateEnvoi: jourIso(-(6 + (i % 13))), email: `c${i}@example.com`,
    tel: '06 00 00 00 01', canal: 'email', statut: 'attente', relances: [],
  }));
  return {
    version: 1, exemple: false, reglages: { signature: 'Jean Dupont\nMenuiserie', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: '', filtre: 'cours', devis, aValider: [], journal: [],
  };
}

function csvDe(n) {
  const lignes = ['numero;client;objet;montant;date_envoi;email;telephone'];
  const [a, m, j] = jourIso(-8).split('-');
  for (let i = 0; i < n; i++) lignes.push(`I-${i};Client importé ${i};Pose ${i};${1000 + i},50;${j}/${m}/${a};i${i}@example.com;`);
  return lignes.join('\r\n');
}

const hote = await demarrerHote();
const nav = await lancerNavigateur();
const page = await nav.contexte.newPage();
page.on('pageerror', (e) => console.error('erreur de la page :', e.message));
page.on('dialog', (d) => d.accept());
page.setDefaultTimeout(0);

// Loads the page over a stored state (the pass of the day runs at opening).
async function ouvrir(etat) {
  await page.goto(hote.url, { timeout: 0 });
  await page.evaluate(([cle, e]) => { localStorage.clear(); if (e) localStorage.setItem(cle, e); }, [CLE, etat && JSON.stringify(etat)]);
  await page.reload({ timeout: 0 });
  await page.waitForFunction(() => document.getElementById('aujourdhui').textContent !== '', null, { timeout: 0 });
  await page.waitForTimeout(50);
}

// Writing the record whole, as the page stores it: the floor of any change.
const plancherSauver = () => page.evaluate(([cle, tours]) => {
  const etat = JSON.parse(localStorage.getItem(cle));
  const t = [];
  for (let i = 0; i < tours; i++) {
    const d = performance.now();
    localStorage.setItem(cle, JSON.stringify(etat));
    t.push(performance.now() - d);
  }
  return t.sort((a, b) => a - b)[t.length >> 1];
}, [CLE, TOURS]);

// One click on a button of the page, until its layout is done.
const cliquer = (selecteur) => page.evaluate((s) => {
  const b = document.querySelector(s);
  if (!b) throw new Error('pas de ' + s);
  const d = performance.now();
  b.click();
  document.body.getBoundingClientRect();
  return performance.now() - d;
}, selecteur);

const r = {};
const etat = etatDu();
await ouvrir(etat);
r.aValider = await page.evaluate((cle) => JSON.parse(localStorage.getItem(cle)).aValider.length, CLE);
r.sauver = await plancherSauver();
r.taille = await page.evaluate((cle) => localStorage.getItem(cle).length, CLE);

// "Accepté" on the quotes of the list, one after the other.
const accepte = [];
for (let i = 0; i < TOURS; i++) accepte.push(await cliquer('#liste-devis [data-action="rep"][data-type="accepte"]'));
r.accepte = mediane(accepte);
// "Plus tard" on the first open items.
const tard = [];
for (let i = 0; i < TOURS; i++) tard.push(await cliquer('#liste-valider [data-action="plus-tard"]'));
r.plusTard = mediane(tard);

// One real keystroke in a message: from the first input listener to the end of
// the last one (the tool's), the layout it causes included.
await page.evaluate(() => {
  window.durees = [];
  window.addEventListener('input', () => { window.debut = performance.now(); }, true);
  window.addEventListener('input', () => { document.body.getBoundingClientRect(); window.durees.push(performance.now() - window.debut); });
});
await page.focus('#liste-valider textarea.message');
for (let i = 0; i < Math.max(TOURS, 9); i++) await page.keyboard.press('x');
r.frappe = mediane(await page.evaluate(() => window.durees));
await page.waitForTimeout(600);

// Importing 5,000 rows onto an empty state through the import window, until the
// window has closed (the import's save and drawing included).
const texte = csvDe(DEVIS);
const vide = { ...etatDu(), devis: [], derniereBoucle: jourIso(0) };
const imports = [];
const plancherImport = [];
for (let i = 0; i < TOURS; i++) {
  await ouvrir(vide);
  await page.click('[data-action="menu"]');
  await page.click('[data-m="importer"]');
  await page.evaluate((t) => { document.getElementById('csv-texte').value = t; }, texte);
  imports.push(await page.evaluate(() => new Promise((fin) => {
    const zone = document.getElementById('fenetre-zone');
    const d = performance.now();
    const fini = () => { document.body.getBoundingClientRect(); fin(performance.now() - d); };
    const obs = new MutationObserver(() => { if (!zone.firstElementChild) { obs.disconnect(); fini(); } });
    obs.observe(zone, { childList: true });
    document.getElementById('csv-go').click();
    if (!zone.firstElementChild) { obs.disconnect(); fini(); }
  })));
  // The floor: the resulting record written whole, and the same rows drawn as
  // plain markup into the quote list's place.
  plancherImport.push(await page.evaluate((cle) => {
    const etat = JSON.parse(localStorage.getItem(cle));
    const d = performance.now();
    localStorage.setItem(cle, JSON.stringify(etat));
    const esc = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
    document.getElementById('liste-devis').innerHTML = etat.devis.map((x) => `<div class="devis-ligne"><div>${esc(x.client)}</div>`
      + `<div>${esc(x.objet)}</div><div>${esc(x.montant)}</div><div>${esc(x.dateEnvoi)}</div></div>`).join('');
    document.body.getBoundingClientRect();
    return performance.now() - d;
  }, CLE));
}
r.importe = mediane(imports);
r.plancherImport = mediane(plancherImport);
r.apresImport = await page.evaluate((cle) => JSON.parse(localStorage.getItem(cle)).devis.length, CLE);

// Reading the CSV alone, against splitting the same text into lines and cells.
const lecture = await page.evaluate(([t, tours]) => {
  const med = (l) => l.sort((a, b) => a - b)[l.length >> 1];
  const lire = [];
  const couper = [];
  for (let i = 0; i < tours; i++) {
    let d = performance.now();
    Elv.csv.objets(t);
    lire.push(performance.now() - d);
    d = performance.now();
    t.split('\r\n').map((l) => l.split(';'));
    couper.push(performance.now() - d);
  }
  return { lire: med(lire), couper: med(couper) };
}, [texte, TOURS]);

await nav.fermer();
await hote.arreter();

const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;
const ligne = (nom, fig, plancher, nomPlancher) => console.log(`  ${nom.padEnd(40)} ${ms(fig)}   plancher ${ms(plancher)} (${nomPlancher})   rapport ${(fig / plancher).toFixed(2)}`);
console.log(`Écran, Chromium, ${DEVIS} devis tous dus (${r.aValider} à valider), état de ${(r.taille / 1e6).toFixed(2)} M caractères ; médianes de ${TOURS}`);
const action = r.sauver + CADRE;
ligne('un clic sur « Accepté »', r.accepte, action, 'sauver + 16 ms');
ligne('un clic sur « Plus tard »', r.plusTard, action, 'sauver + 16 ms');
ligne('une frappe dans un message', r.frappe, action, 'sauver + 16 ms');
ligne(`import de ${DEVIS} lignes (fenêtre fermée)`, r.importe, r.plancherImport, 'sauver + lignes simples');
ligne(`lecture du CSV de ${DEVIS} lignes`, lecture.lire, lecture.couper, 'découper le texte');
console.log(`  (sauver seul : ${ms(r.sauver)} ; ${r.apresImport} devis après l'import)`);
