// The results window at 20,000 quotes, in Chromium on the page served by the
// real executable: opening it (figures worked out, window drawn and laid out)
// and changing its period, each beside the floor of the same run, one plain
// loop over the same quotes computing the same sums. The main screen behind
// is drawn from the same quotes; making it inert, which the window does in
// the task after its first frame, is timed apart. Figures only; nothing here
// fails on time.
import { buildSync } from 'esbuild';
import { resolve } from 'node:path';
import { demarrerHote, RACINE } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';

const DEVIS = 20000;
const TOURS = 9;

// The window's own modules, bundled apart and laid over the served page, where
// the kit `Elv`, the page's markup and its styles are the real ones.
const banc = buildSync({
  stdin: {
    contents: `
      import * as etat from './etat.js';
      import { calculerResultats } from './resultats.js';
      import { ouvrirResultats } from './fenetre-resultats.js';
      import { fermerFenetre } from './fenetres.js';
      import { rendre } from './rendu.js';
      window.banc = { etat, calculerResultats, ouvrirResultats, fermerFenetre, rendre };`,
    resolveDir: resolve(RACINE, 'outils/relances'),
    loader: 'js',
  },
  bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text;

function mesurer({ n, tours }) {
  const { etat: E, calculerResultats, ouvrirResultats, fermerFenetre, rendre } = window.banc;
  const J = Elv.aujourdhui();
  const lourd = E.etatVide();
  const CANAUX = ['email', 'whatsapp', 'sms'];
  const STATUTS = ['attente', 'accepte', 'refuse', 'classe', 'accepte', 'rappeler', 'accepte', 'refuse'];
  for (let i = 0; i < n; i++) {
    const age = i % 730;
    const envoi = Elv.ajouterJours(J, -age);
    const statut = age < 20 ? 'attente' : STATUTS[i % STATUTS.length];
    const nb = i % 3;
    const relances = [];
    for (let k = 1; k <= nb; k++) {
      relances.push({ n: k, jour: Elv.ajouterJours(envoi, 5 + 7 * (k - 1)), heure: '09:00', canal: CANAUX[(i + k) % 3] });
    }
    const d = {
      id: 'd' + i, numero: 'D-' + i, client: 'Client ' + i, objet: 'Travaux ' + i, montant: 800 + (i % 97) * 50,
      dateEnvoi: envoi, email: 'c' + i + '@example.com', tel: '', canal: CANAUX[i % 3], statut, relances,
    };
    if (statut !== 'attente') d.reponse = { jour: Elv.ajouterJours(envoi, 3 + (i % 19)) };
    lourd.devis.push(d);
  }
  E.remplacerEtat(lourd);
  // The main screen behind the window, drawn from the same quotes.
  rendre();

  // The floor: one loop over the quotes, the same sums as the window's figures
  // (sent, accepted, decided, after a follow-up, by step, by channel, by month,
  // the answer delays), nothing drawn, in the cheapest way: days read as
  // numbers from their characters, months counted in an array, no string or
  // date made per quote.
  const DECIDES = { accepte: 1, refuse: 1, classe: 1 };
  const IDX_CANAL = { email: 0, whatsapp: 1, sms: 2 };
  const chiffres = (j, a, b) => {
    let n = 0;
    for (let i = a; i < b; i++) n = n * 10 + j.charCodeAt(i) - 48;
    return n;
  };
  // A day as days since 1 January 1970, and its month as months since year 0.
  const jourNum = (j) => {
    const m = chiffres(j, 5, 7);
    const a = chiffres(j, 0, 4) - (m <= 2 ? 1 : 0);
    const ere = Math.floor(a / 400);
    const an = a - ere * 400;
    return ere * 146097 + an * 365 + Math.floor(an / 4) - Math.floor(an / 100)
      + Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + chiffres(j, 8, 10) - 719469;
  };
  const moisNum = (j) => chiffres(j, 0, 4) * 12 + chiffres(j, 5, 7) - 1;
  // The window's default period: this month and the eleven before.
  const moisFin = moisNum(J);
  const moisDebut = moisFin - 11;
  const jourFin = jourNum(J);
  function plancher() {
    const s = { envoyes: 0, montant: 0, acceptes: 0, accepte: 0, decides: 0, apres: 0, montantApres: 0 };
    const etapes = new Float64Array(9);
    const canaux = new Float64Array(9);
    const mois = new Float64Array(24);
    const delais = [];
    for (const d of E.etat.devis) {
      const envoi = d.dateEnvoi;
      const me = moisNum(envoi);
      if (me < moisDebut || me > moisFin) continue;
      const je = jourNum(envoi);
      if (je > jourFin) continue;
      s.envoyes++;
      s.montant += d.montant;
      const k = (me - moisDebut) * 2;
      mois[k] += d.montant;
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
        mois[k + 1] += d.montant;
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

  const mediane = (t) => t.slice().sort((a, b) => a - b)[t.length >> 1];
  // The floor computes the same figures, or it is no floor.
  const p = plancher();
  const c = calculerResultats(E.etat.devis, J);
  const ecarts = [[p.s.envoyes, c.envoyes.nombre], [p.s.accepte, c.acceptes.montant], [p.s.decides, c.decides],
    [p.s.montantApres, c.apresRelance.montant], [p.mediane, c.delaiMedian], [p.etapes[8], c.etapes[2].montant],
    [p.canaux[4], c.canaux[1].acceptes], [p.mois[23], c.mois[11].accepte]].filter(([a, b]) => a !== b);
  const mise = () => document.getElementById('fenetre-zone').getBoundingClientRect();
  const temps = (faire) => {
    const t0 = performance.now();
    faire();
    return performance.now() - t0;
  };
  // What the window makes inert behind it, after the frame that shows it.
  const derriere = Array.from(document.body.children).filter((e) => e.id !== 'fenetre-zone'
    && e.tagName !== 'SCRIPT' && !e.classList.contains('toast-zone'));
  const inerte = (oui) => {
    for (const e of derriere) e.inert = oui;
    mise();
  };
  // The measures take turns in each round, so that a machine busy with
  // something else slows them alike. Each round runs as one task, as an
  // opening does: the page behind turns inert only after a frame.
  const t = { plancher: [], calcul: [], ouverture: [], periode: [], inerte: [] };
  for (let k = 0; k < tours; k++) {
    // Whichever runs first after the previous round's markup may pay for
    // collecting it: the floor and the figures take that place in turn.
    const calcul = () => t.calcul.push(temps(() => calculerResultats(E.etat.devis, J)));
    if (k % 2) calcul();
    t.plancher.push(temps(plancher));
    if (!(k % 2)) calcul();
    t.ouverture.push(temps(() => { ouvrirResultats(); mise(); }));
    t.periode.push(temps(() => { document.querySelector('[data-periode="tout"]').click(); mise(); }));
    t.inerte.push(temps(() => inerte(true)));
    inerte(false);
    // Closing gives the page back its focus and clicks: laid out at once, so
    // that the next opening is not charged with it.
    fermerFenetre();
    mise();
  }
  const r = Object.fromEntries(Object.entries(t).map(([nom, v]) => [nom, mediane(v)]));
  r.ecarts = ecarts.length;
  return r;
}

const hote = await demarrerHote();
const nav = await lancerNavigateur();
try {
  const page = await nav.contexte.newPage();
  page.on('pageerror', (e) => console.error('erreur de la page :', e.message));
  await page.goto(hote.url);
  await page.waitForFunction(() => document.getElementById('aujourdhui')?.textContent);
  await page.addScriptTag({ content: banc });
  const mesures = await page.evaluate(mesurer, { n: DEVIS, tours: TOURS });
  const ms = (x) => `${x.toFixed(2).padStart(8)} ms`;
  const ligne = (nom, fig) => console.log(`  ${nom.padEnd(36)} ${ms(fig)}   plancher ${ms(mesures.plancher)}`
    + ' (une boucle sur les devis, mêmes sommes)   rapport ' + (fig / mesures.plancher).toFixed(2));
  console.log(`résultats : ${DEVIS} devis ; médianes de ${TOURS}`);
  ligne('chiffres seuls (fonction pure)', mesures.calcul);
  ligne('ouverture de la fenêtre', mesures.ouverture);
  ligne('changement de période (Tout)', mesures.periode);
  ligne('page derrière rendue inerte (après l\'image)', mesures.inerte);
  if (mesures.ecarts) console.log(`  le plancher ne trouve pas les mêmes chiffres (${mesures.ecarts} écarts) : mesure à revoir`);
} finally {
  await nav.fermer();
  await hote.arreter();
}
