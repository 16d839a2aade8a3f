// The results window at 20,000 quotes, in Chromium on the page served by the
// real executable, the record in the engine's storage as the tool keeps it.
// Opening the window and changing its period are timed from a real click to
// the painted frame, alternated with the floor of the same run: the cheapest
// real way to do the same work, one plain loop over the same quotes computing
// the same sums, then the same window's markup, made once beforehand, put in
// its place and painted. The figures alone are also set against that loop
// alone. Figures only; nothing here fails on time.
import { buildSync } from 'esbuild';
import { resolve } from 'node:path';
import { demarrerHote, RACINE } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';
import { installer } from './outils/page.mjs';
import { mediane } from './outils/mesures.mjs';
import { CLE, jourIso, ligne, ms, rapport } from './outils/donnees.mjs';

const DEVIS = 20000;
const TOURS = 9;

// The figures' own module, bundled apart, to check that the floor finds the
// same figures as the tool and to time them alone.
const banc = buildSync({
  stdin: {
    contents: `
      import { calculerResultats } from './resultats.js';
      window.calculs = { calculerResultats };`,
    resolveDir: resolve(RACINE, 'outils/relances'),
    loader: 'js',
  },
  bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text;

// Two years of quotes sent, answered or not, with zero to two follow-ups on
// the three channels; today's pass already done. Short texts, so that the
// record fits in the engine's storage.
function recordResultats(n) {
  const CANAUX = ['email', 'whatsapp', 'sms'];
  const STATUTS = ['attente', 'accepte', 'refuse', 'classe', 'accepte', 'rappeler', 'accepte', 'refuse'];
  const devis = [];
  for (let i = 0; i < n; i++) {
    const age = i % 730;
    const envoi = jourIso(-age);
    const statut = age < 20 ? 'attente' : STATUTS[i % STATUTS.length];
    const relances = [];
    for (let k = 1; k <= i % 3; k++) {
      relances.push({ n: k, jour: jourIso(-age + 5 + 7 * (k - 1)), heure: '09:00', canal: CANAUX[(i + k) % 3] });
    }
    const d = {
      id: 'd' + i, numero: 'D' + i, client: 'C' + i, objet: 'Pose', montant: 800 + (i % 97) * 50,
      dateEnvoi: envoi, email: '', tel: '', canal: CANAUX[i % 3], statut, relances,
    };
    if (statut !== 'attente') d.reponse = { jour: jourIso(-age + 3 + (i % 19)) };
    devis.push(d);
  }
  return {
    version: 1, exemple: false, reglages: { signature: 'Jean Dupont\nMenuiserie', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: jourIso(0), filtre: 'cours', aValider: [], journal: [], devis,
  };
}

// Made ready in the page: the floor's loop over the record's quotes as stored,
// a check that it finds the tool's figures, and the click that does the
// floor's work instead of the tool's.
function preparer(cle) {
  const devis = JSON.parse(localStorage.getItem(cle)).devis;
  const J = Elv.aujourdhui();
  const DECIDES = { accepte: 1, refuse: 1, classe: 1 };
  const IDX_CANAL = { email: 0, whatsapp: 1, sms: 2 };
  const chiffres = (j, a, b) => {
    let n = 0;
    for (let i = a; i < b; i++) n = n * 10 + j.charCodeAt(i) - 48;
    return n;
  };
  // A day as days since 1 January 1970, and its month as months since year 0:
  // no string or date made per quote.
  const jourNum = (j) => {
    const m = chiffres(j, 5, 7);
    const a = chiffres(j, 0, 4) - (m <= 2 ? 1 : 0);
    const ere = Math.floor(a / 400);
    const an = a - ere * 400;
    return ere * 146097 + an * 365 + Math.floor(an / 4) - Math.floor(an / 100)
      + Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + chiffres(j, 8, 10) - 719469;
  };
  const moisNum = (j) => chiffres(j, 0, 4) * 12 + chiffres(j, 5, 7) - 1;
  // The window's default period: this month and the eleven before; "Tout"
  // has no bound, its chart the same last twelve months.
  const moisFin = moisNum(J);
  const moisDebut = moisFin - 11;
  const jourFin = jourNum(J);
  // The same sums as the window's figures (sent, accepted, decided, after a
  // follow-up, by step, by channel, by month, the answer delays).
  function plancher(tout) {
    const s = { envoyes: 0, montant: 0, acceptes: 0, accepte: 0, decides: 0, apres: 0, montantApres: 0 };
    const etapes = new Float64Array(9);
    const canaux = new Float64Array(9);
    const mois = new Float64Array(24);
    const delais = [];
    for (const d of devis) {
      const envoi = d.dateEnvoi;
      const me = moisNum(envoi);
      if (!tout && (me < moisDebut || me > moisFin)) continue;
      const je = jourNum(envoi);
      if (!tout && je > jourFin) continue;
      s.envoyes++;
      s.montant += d.montant;
      const k = me >= moisDebut && me <= moisFin ? (me - moisDebut) * 2 : -1;
      if (k >= 0) mois[k] += d.montant;
      if (DECIDES[d.statut] !== 1) continue;
      s.decides++;
      const reponse = jourNum(d.reponse.jour);
      let nb = 0;
      let canal = -1;
      for (const r of d.relances) if (jourNum(r.jour) <= reponse) { nb++; canal = IDX_CANAL[r.canal]; }
      const e = (nb < 2 ? nb : 2) * 3;
      etapes[e]++;
      if (canal >= 0) canaux[canal * 3]++;
      if (d.statut === 'accepte') {
        s.acceptes++;
        s.accepte += d.montant;
        if (k >= 0) mois[k + 1] += d.montant;
        etapes[e + 1]++;
        etapes[e + 2] += d.montant;
        if (canal >= 0) { canaux[canal * 3 + 1]++; canaux[canal * 3 + 2] += d.montant; }
        if (nb) { s.apres++; s.montantApres += d.montant; }
      }
      if (d.statut !== 'classe') delais.push(reponse - je);
    }
    const t = Float64Array.from(delais).sort();
    const mediane = t.length ? (t.length % 2 ? t[t.length >> 1] : (t[(t.length >> 1) - 1] + t[t.length >> 1]) / 2) : null;
    return { s, etapes, canaux, mois, mediane };
  }
  // The floor computes the same figures, or it is no floor.
  const { calculerResultats } = window.calculs;
  const ecarts = [false, true].flatMap((tout) => {
    const p = plancher(tout);
    const c = calculerResultats(devis, J, tout ? 'tout' : '12mois');
    return [[p.s.envoyes, c.envoyes.nombre], [p.s.accepte, c.acceptes.montant], [p.s.decides, c.decides],
      [p.s.montantApres, c.apresRelance.montant], [p.mediane, c.delaiMedian], [p.etapes[8], c.etapes[2].montant],
      [p.canaux[4], c.canaux[1].acceptes], ...(tout ? [] : [[p.mois[23], c.mois[11].accepte]])];
  }).filter(([a, b]) => a !== b).length;
  const temps = (faire) => {
    const t0 = performance.now();
    faire();
    return performance.now() - t0;
  };
  // The figures alone against the loop alone, in turns, once the engine has
  // compiled both at its fastest (it takes some twenty calls).
  for (let k = 0; k < 25; k++) {
    plancher(false);
    calculerResultats(devis, J);
  }
  const calcul = [];
  const boucle = [];
  for (let k = 0; k < 15; k++) {
    const c = () => calcul.push(temps(() => calculerResultats(devis, J)));
    if (k % 2) c();
    boucle.push(temps(() => plancher(false)));
    if (!(k % 2)) c();
  }
  // The next click on `selecteur` does the floor's work: the loop, then the
  // markup made beforehand put in `cible`.
  window.plancherSur = (selecteur, tout, cible, html) => {
    const intercepter = (e) => {
      if (!e.target.closest(selecteur)) return;
      removeEventListener('click', intercepter, true);
      e.stopImmediatePropagation();
      e.preventDefault();
      plancher(tout);
      document.querySelector(cible).innerHTML = html;
    };
    addEventListener('click', intercepter, true);
  };
  const med = (t) => t.slice().sort((a, b) => a - b)[t.length >> 1];
  return { ecarts, calcul: med(calcul), boucle: med(boucle) };
}

const attendre = (t) => new Promise((r) => setTimeout(r, t));
const OUVRIR = '[data-action="resultats"]';
const TOUT = '[data-periode="tout"]';

// The page settled: two frames, and the task that follows them.
const calme = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));

// One click of a user's pointer in the middle of `selecteur`, timed to the
// painted frame.
async function chrono(page, selecteur) {
  const b = await page.locator(selecteur).first().boundingBox();
  await calme(page);
  await page.evaluate(() => window.banc.armer('clic'));
  await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  return page.evaluate(() => window.banc.resultat());
}

async function fermer(page) {
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('#fenetre-zone .fenetre'));
  await calme(page);
}

const hote = await demarrerHote();
const nav = await lancerNavigateur();
try {
  const page = await nav.contexte.newPage();
  page.on('pageerror', (e) => console.error('erreur de la page :', e.message));
  page.setDefaultTimeout(120000);
  const texte = JSON.stringify(recordResultats(DEVIS));
  await page.addInitScript(([cle, t]) => {
    if (sessionStorage.getItem('pose')) return;
    sessionStorage.setItem('pose', '1');
    localStorage.setItem(cle, t);
  }, [CLE, texte]);
  await page.addInitScript(installer);
  await page.goto(hote.url, { timeout: 120000 });
  await page.waitForFunction(() => document.getElementById('aujourdhui')?.textContent, null, { timeout: 120000 });
  await page.waitForSelector('#liste-devis .devis-ligne', { timeout: 120000 });
  await attendre(2000);
  await attendre(2000);
  await page.addScriptTag({ content: banc });
  const seuls = await page.evaluate(preparer, CLE);

  // The window's markup, and its content for "Tout", as the tool draws them.
  await page.click(OUVRIR);
  await calme(page);
  const fenetre = await page.evaluate(() => document.getElementById('fenetre-zone').innerHTML);
  await page.click(TOUT);
  await calme(page);
  const tout = await page.evaluate(() => document.getElementById('resultats-contenu').innerHTML);
  await fermer(page);

  const t = { ouverture: [], plancherOuverture: [], periode: [], plancherPeriode: [] };
  const outil = async () => {
    t.ouverture.push(await chrono(page, OUVRIR));
    t.periode.push(await chrono(page, TOUT));
    await fermer(page);
  };
  const sol = async () => {
    await page.evaluate(([s, h]) => window.plancherSur(s, false, '#fenetre-zone', h), [OUVRIR, fenetre]);
    t.plancherOuverture.push(await chrono(page, OUVRIR));
    await page.evaluate(() => { document.getElementById('fenetre-zone').innerHTML = ''; });
    await page.click(OUVRIR);
    await calme(page);
    await page.evaluate(([s, h]) => window.plancherSur(s, true, '#resultats-contenu', h), [TOUT, tout]);
    t.plancherPeriode.push(await chrono(page, TOUT));
    await fermer(page);
  };
  // The tool and its floor take turns in each round, so that a machine busy
  // with something else slows them alike.
  for (let k = 0; k < TOURS; k++) {
    if (k % 2) await sol();
    await outil();
    if (!(k % 2)) await sol();
  }
  const m = Object.fromEntries(Object.entries(t).map(([nom, v]) => [nom, mediane(v)]));
  console.log(`résultats : ${DEVIS} devis ; médianes de ${TOURS}`);
  ligne('chiffres seuls (fonction pure)', seuls.calcul, seuls.boucle, 'une boucle sur les devis, mêmes sommes');
  ligne('clic « Résultats » → fenêtre peinte', m.ouverture, m.plancherOuverture,
    'la boucle + la même fenêtre posée et peinte');
  ligne('clic « Tout » → période peinte', m.periode, m.plancherPeriode, 'la boucle + le même contenu posé et peint');
  console.log(`  la boucle seule : ${ms(seuls.boucle).trim()} ; ouverture ${rapport(m.ouverture, seuls.boucle)} d'elle`);
  if (seuls.ecarts) console.log(`  le plancher ne trouve pas les mêmes chiffres (${seuls.ecarts} écarts) : mesure à revoir`);
} finally {
  await nav.fermer();
  await hote.arreter();
}
