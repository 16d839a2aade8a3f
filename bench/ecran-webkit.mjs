// The screen figures of bench/ecran.mjs in WebKitGTK, the Linux engine: the
// page served by the real executable, in a WebKitGTK window of the same 1280
// by 860 (webkit-banc.c), with 5,000 quotes all due. A script added to the
// page drives its own buttons and reports through the window's title. Each
// figure beside its floor measured in the same page; medians of 5 runs. Then
// the same gestures in the tool's own window (outils/vraie-fenetre.mjs), and
// the same rows pasted and imported there, timed from the input to the changed
// picture.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, RACINE } from '../tests/outils/hote.mjs';
import { mesurerImportVraieFenetre, mesurerVraieFenetre } from './outils/vraie-fenetre.mjs';

const DEVIS = 5000;
const TOURS = 5;
const CADRE = 16;

function jourIso(decalage) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + decalage);
  const z = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${z(d.getMonth() + 1)}-${z(d.getDate())}`;
}

const etat = {
  version: 1, exemple: false, reglages: { signature: 'Jean Dupont\nMenuiserie', r1: 5, r2: 12, arret: 20 },
  decalage: 0, derniereBoucle: '', filtre: 'cours', aValider: [], journal: [],
  devis: Array.from({ length: DEVIS }, (_, i) => ({
    id: `d${i}`, numero: `D-2026-${i}`, client: `Client ${i} & fils`, objet: `Travaux n° ${i}`,
    montant: 500 + (i % 97) * 37.5, dateEnvoi: jourIso(-(6 + (i % 13))), email: `c${i}@example.com`,
    tel: '06 00 00 00 01', canal: 'email', statut: 'attente', relances: [],
  })),
};
const [a, m, j] = jourIso(-8).split('-');
const csv = ['numero;client;objet;montant;date_envoi;email;telephone',
  ...Array.from({ length: DEVIS }, (_, i) => `I-${i};Client importé ${i};Pose ${i};${1000 + i},50;${j}/${m}/${a};i${i}@example.com;`)].join('\r\n');
const vide = { ...etat, devis: [], derniereBoucle: jourIso(0) };

// Runs in the page at each load; its steps follow one another across reloads.
async function banc(ETAT, VIDE, CSV, TOURS) {
  const CLE = 'elvarin.relances';
  const pas = Number(sessionStorage.getItem('banc') || 0);
  const res = JSON.parse(sessionStorage.getItem('banc-res') || '{"imports":[],"plancherImport":[]}');
  const med = (l) => [...l].sort((x, y) => x - y)[l.length >> 1];
  const suite = (n, donnees) => {
    sessionStorage.setItem('banc', String(n));
    sessionStorage.setItem('banc-res', JSON.stringify(res));
    localStorage.setItem(CLE, JSON.stringify(donnees));
    setTimeout(() => location.reload(), 50);
  };
  const cliquer = (s) => {
    const b = document.querySelector(s);
    const d = performance.now();
    b.click();
    document.body.getBoundingClientRect();
    return performance.now() - d;
  };
  const centre = (e) => { const b = e.getBoundingClientRect(); return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) }; };
  const boite = (e) => { const b = e.getBoundingClientRect(); return { x: Math.round(b.left), y: Math.round(b.top), l: Math.round(b.width), h: Math.round(b.height) }; };
  document.title = 'pas ' + pas;
  if (pas === 0) return suite(1, ETAT);
  // The page's own fonts, as the window shows them: with a fallback font,
  // lines wrap elsewhere.
  await document.fonts.ready;
  if (pas === 1) {
    // The record the tool holds now: the stored one with the items its pass
    // prepared (one per quote, read from the screen's count), each with a
    // message of the drafts' length. Its write may be refused by the engine's
    // quota, as the tool's own is: the floor is the same attempt.
    const e = JSON.parse(localStorage.getItem(CLE));
    const n = Number((document.getElementById('nb-valider').textContent.match(/\d+/) || [0])[0]);
    const texte = document.querySelector('#liste-valider textarea.message')?.value || '';
    e.aValider = Array.from({ length: n }, (_, i) => ({ id: `v-d${i}-1`, type: 'relance', devisId: `d${i}`, n: 1, texte, canal: 'email', jour: e.derniereBoucle, j: 6 }));
    const sauver = [];
    const remettre = [];
    res.refuse = false;
    for (let i = 0; i < TOURS; i++) {
      const d = performance.now();
      const texte = JSON.stringify(e);
      try {
        localStorage.setItem(CLE, texte);
      } catch {
        res.refuse = true;
      }
      sauver.push(performance.now() - d);
      // Where the storage refuses it, the record is saved by handing it to the
      // window's host, as the tool's own window does with its file.
      const r = performance.now();
      window.webkit.messageHandlers.banc.postMessage(texte);
      remettre.push(performance.now() - r);
    }
    res.sauver = med(sauver);
    res.remettre = med(remettre);
    res.aValider = n;
    // Where the tool's own window, of the same size and engine, shows what its
    // gestures touch: the first card, its message, and the last quote rows in
    // view at the end of the page.
    const carte = document.querySelector('#liste-valider article.brouillon');
    const message = carte.querySelector('textarea.message');
    const m = boite(message);
    res.positions = {
      plusTard: centre(carte.querySelector('[data-action="plus-tard"]')), boutonPlusTard: boite(carte.querySelector('[data-action="plus-tard"]')),
      carte: boite(carte.querySelector('.brouillon-tete')),
      message: { x: m.x + m.l - 40, y: m.y + m.h - 14 }, zone: m,
    };
    // The gestures in the order the window's are made, so that the page there
    // has the same layout when its quote rows are found.
    res.plusTard = med(Array.from({ length: TOURS }, () => cliquer('#liste-valider [data-action="plus-tard"]')));
    const z = document.querySelector('#liste-valider textarea.message');
    z.focus();
    res.frappe = med(Array.from({ length: TOURS }, () => {
      const d = performance.now();
      z.setRangeText('x', z.value.length, z.value.length, 'end');
      z.dispatchEvent(new InputEvent('input', { bubbles: true, data: 'x', inputType: 'insertText' }));
      document.body.getBoundingClientRect();
      return performance.now() - d;
    }));
    z.blur();
    // Rows out of view have a stand-in height until drawn: scrolled to the end
    // until the page's height holds.
    const image = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    for (let i = 0, h = -1; i < 20 && h !== document.documentElement.scrollHeight; i++) {
      h = document.documentElement.scrollHeight;
      window.scrollTo(0, h);
      await image();
    }
    // An accepted quote stays in its row: each round takes the next row up.
    const lignes = [...document.querySelectorAll('#liste-devis .devis-ligne')]
      .filter((e) => { const b = e.getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight; }).slice(-TOURS).reverse();
    res.positions.lignes = lignes.map((l) => ({ accepte: centre(l.querySelector('[data-action="rep"][data-type="accepte"]')), qui: boite(l.querySelector('.qui')) }));
    res.accepte = med(lignes.map((l) => cliquer('#' + l.id + ' [data-action="rep"][data-type="accepte"]')));
    return setTimeout(() => suite(2, VIDE), 600);
  }
  // Steps 2 and on: one import each, onto an empty state.
  // The first also notes where the tool's own window shows the way there.
  const noter = pas === 2 ? (nom, p) => { res.positionsImport = { ...res.positionsImport, [nom]: p }; } : () => {};
  const menu = document.querySelector('[data-action="menu"]');
  noter('menu', centre(menu));
  menu.click();
  document.querySelector('[data-m="importer"]').click();
  noter('envoyer', centre(document.getElementById('csv-go')));
  // The page's title, under the window's veil, changes only when the window
  // goes; the window itself grows a progress bar meanwhile.
  noter('titre', boite(document.querySelector('.titre-outil')));
  document.getElementById('csv-texte').value = CSV;
  const zone = document.getElementById('fenetre-zone');
  const d = performance.now();
  const fini = () => {
    document.body.getBoundingClientRect();
    res.imports.push(performance.now() - d);
    // The record the import leaves: every row a quote with its drafted item.
    const e = JSON.parse(localStorage.getItem(CLE));
    const lus = CSV.split('\r\n').slice(1).map((l) => l.split(';'));
    const texte = document.querySelector('#liste-valider textarea.message')?.value || '';
    e.devis = lus.map(([numero, client, objet, montant, date, email], i) => ({ id: 'd' + i, numero, client, objet, montant: Number(montant.replace(',', '.')),
      dateEnvoi: date.split('/').reverse().join('-'), email, tel: '', canal: 'email', statut: 'attente', relances: [] }));
    e.aValider = e.devis.map((x) => ({ id: `v-${x.id}-1`, type: 'relance', devisId: x.id, n: 1, texte, canal: 'email', jour: e.derniereBoucle, j: 8 }));
    const t = performance.now();
    try {
      localStorage.setItem(CLE, JSON.stringify(e));
    } catch {
      res.refuse = true;
    }
    const esc = (v) => String(v).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
    document.getElementById('liste-devis').innerHTML = e.devis.map((x) => `<div class="devis-ligne"><div>${esc(x.client)}</div>`
      + `<div>${esc(x.objet)}</div><div>${esc(x.montant)}</div><div>${esc(x.dateEnvoi)}</div></div>`).join('');
    document.body.getBoundingClientRect();
    res.plancherImport.push(performance.now() - t);
    if (res.imports.length < TOURS) return suite(pas + 1, VIDE);
    res.importe = med(res.imports);
    res.plancherI = med(res.plancherImport);
    document.title = 'fin ' + JSON.stringify(res);
  };
  const obs = new MutationObserver(() => { if (!zone.firstElementChild) { obs.disconnect(); fini(); } });
  obs.observe(zone, { childList: true });
  document.getElementById('csv-go').click();
  if (!zone.firstElementChild) { obs.disconnect(); fini(); }
}

const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-webkit-'));
const programme = join(atelier, 'webkit-banc');
const drapeaux = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
execFileSync('cc', ['-O2', '-o', programme, join(RACINE, 'bench/webkit-banc.c'), ...drapeaux]);
const script = join(atelier, 'banc.js');
writeFileSync(script, `(${banc})(${JSON.stringify(etat)}, ${JSON.stringify(vide)}, ${JSON.stringify(csv)}, ${TOURS});`);

const hote = await demarrerHote();
let r;
try {
  const enfant = spawn(programme, [hote.url, script, join(atelier, 'donnees')], { stdio: ['ignore', 'pipe', 'inherit'] });
  let sortie = '';
  enfant.stdout.on('data', (d) => { sortie += d; });
  await new Promise((ok) => enfant.once('exit', ok));
  const fin = sortie.split('\n').find((l) => l.startsWith('fin '));
  if (!fin) throw new Error('le banc WebKitGTK n\'a pas fini : ' + sortie);
  r = JSON.parse(fin.slice(4));
} finally {
  await hote.arreter();
  rmSync(atelier, { recursive: true, force: true });
}

const ms = (x) => (Number.isNaN(x) ? 'non mesuré'.padStart(11) : `${x.toFixed(1).padStart(8)} ms`);
const ligne = (nom, fig, plancher, nomPlancher) => console.log(`  ${nom.padEnd(40)} ${ms(fig)}   plancher ${ms(plancher)} (${nomPlancher})   `
  + (Number.isNaN(fig) ? '(le geste n\'a rien changé à l\'écran)' : `rapport ${(fig / plancher).toFixed(2)}`));
console.log(`Écran, WebKitGTK, ${DEVIS} devis tous dus (${r.aValider} à valider) ; médianes de ${TOURS}`);
const action = r.sauver + CADRE;
ligne('un clic sur « Accepté »', r.accepte, action, 'sauver + 16 ms');
ligne('un clic sur « Plus tard »', r.plusTard, action, 'sauver + 16 ms');
ligne('une frappe dans un message', r.frappe, action, 'sauver + 16 ms');
ligne(`import de ${DEVIS} lignes (fenêtre fermée)`, r.importe, r.plancherI, 'sauver + lignes simples');
console.log(`  (sauver seul : ${ms(r.sauver)}${r.refuse ? ' ; écriture refusée par le quota de stockage du moteur, comme celle de l\'outil' : ''})`);

// The same gestures in the tool's own window, timed from the input to the
// changed picture. There the record is saved whole by handing it to the host,
// the storage refusing it: the floor is that save plus one frame.
const f = await mesurerVraieFenetre(etat, TOURS, r.positions);
const actionHote = r.sauver + r.remettre + CADRE;
console.log(`Écran, la fenêtre de l'outil (WebKitGTK), ${DEVIS} devis tous dus ; de l'entrée à l'image changée, médianes de ${TOURS}`);
ligne('un clic sur « Accepté »', f.accepte, actionHote, 'sauver, remis à l\'hôte, + 16 ms');
ligne('un clic sur « Plus tard »', f.plusTard, actionHote, 'sauver, remis à l\'hôte, + 16 ms');
ligne('une frappe dans un message', f.frappe, actionHote, 'sauver, remis à l\'hôte, + 16 ms');
const importe = await mesurerImportVraieFenetre(vide, csv, DEVIS, TOURS, r.positionsImport);
ligne(`import de ${DEVIS} lignes collées`, importe, r.plancherI + r.remettre, 'sauver, remis à l\'hôte, + lignes simples');
console.log(`  (remettre le record à l'hôte : ${ms(r.remettre)} ; le moteur seul, du pointeur posé sur un bouton à son image survolée : ${ms(f.survol)})`);
