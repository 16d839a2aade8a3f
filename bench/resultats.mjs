// The results window at 20,000 quotes, in Chromium on the page served by the
// real executable: opening it (figures worked out, window drawn and laid out)
// and changing its period, each beside the floor of the same run, one plain
// loop over the same quotes computing the same sums. Figures only; nothing
// here fails on time.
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
      window.banc = { etat, calculerResultats, ouvrirResultats, fermerFenetre };`,
    resolveDir: resolve(RACINE, 'outils/relances'),
    loader: 'js',
  },
  bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text;

function mesurer({ n, tours }) {
  const { etat: E, calculerResultats, ouvrirResultats, fermerFenetre } = window.banc;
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

  // The floor: one loop over the quotes, the same sums as the window's figures
  // (sent, accepted, decided, after a follow-up, by step, by channel, by month,
  // the answer delays), nothing drawn.
  const DECIDES = { accepte: 1, refuse: 1, classe: 1 };
  // The window's default period: this month and the eleven before.
  const k = +J.slice(0, 4) * 12 + +J.slice(5, 7) - 12;
  const debut = `${Math.floor(k / 12)}-${String((k % 12) + 1).padStart(2, '0')}-01`;
  const jourNum = (j) => Date.UTC(+j.slice(0, 4), +j.slice(5, 7) - 1, +j.slice(8, 10)) / 864e5;
  function plancher() {
    const s = { envoyes: 0, montant: 0, acceptes: 0, accepte: 0, decides: 0, apres: 0, montantApres: 0 };
    const etapes = [[0, 0, 0], [0, 0, 0], [0, 0, 0]];
    const canaux = { email: [0, 0, 0], whatsapp: [0, 0, 0], sms: [0, 0, 0] };
    const mois = {};
    const delais = [];
    for (const d of E.etat.devis) {
      if (d.dateEnvoi < debut || d.dateEnvoi > J) continue;
      s.envoyes++;
      s.montant += d.montant;
      const m = mois[d.dateEnvoi.slice(0, 7)] || (mois[d.dateEnvoi.slice(0, 7)] = [0, 0]);
      m[0] += d.montant;
      if (!DECIDES[d.statut]) continue;
      s.decides++;
      let nb = 0;
      let canal = null;
      for (const r of d.relances) if (r.jour <= d.reponse.jour) { nb++; canal = r.canal; }
      const e = etapes[nb < 2 ? nb : 2];
      e[0]++;
      if (canal) canaux[canal][0]++;
      if (d.statut === 'accepte') {
        s.acceptes++;
        s.accepte += d.montant;
        m[1] += d.montant;
        e[1]++;
        e[2] += d.montant;
        if (canal) { canaux[canal][1]++; canaux[canal][2] += d.montant; }
        if (nb) { s.apres++; s.montantApres += d.montant; }
      }
      if (d.statut !== 'classe') delais.push(jourNum(d.reponse.jour) - jourNum(d.dateEnvoi));
    }
    return [s, etapes, canaux, mois, delais.length];
  }

  const mediane = (t) => t.slice().sort((a, b) => a - b)[t.length >> 1];
  const mise = () => document.getElementById('fenetre-zone').getBoundingClientRect();
  const temps = (faire) => {
    const t0 = performance.now();
    faire();
    return performance.now() - t0;
  };
  // The four measures take turns in each round, so that a machine busy with
  // something else slows them alike.
  const t = { plancher: [], calcul: [], ouverture: [], periode: [] };
  for (let k = 0; k < tours; k++) {
    t.plancher.push(temps(plancher));
    t.calcul.push(temps(() => calculerResultats(E.etat.devis, J)));
    t.ouverture.push(temps(() => { ouvrirResultats(); mise(); }));
    t.periode.push(temps(() => { document.querySelector('[data-periode="tout"]').click(); mise(); }));
    // Closing gives the page back its focus and clicks: laid out at once, so
    // that the next opening is not charged with it.
    fermerFenetre();
    mise();
  }
  const r = Object.fromEntries(Object.entries(t).map(([nom, v]) => [nom, mediane(v)]));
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
} finally {
  await nav.fermer();
  await hote.arreter();
}
