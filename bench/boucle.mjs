// The follow-up loop under a heavy state (5,000 quotes, 20,000 journal lines),
// in Chromium on the page served by the real executable: a pass, a save and an
// import of 5,000 rows, each beside the floor of any change, which is writing
// the whole state (JSON.stringify + localStorage.setItem of the same record).
// Figures only; nothing here fails on time.
import { buildSync } from 'esbuild';
import { resolve } from 'node:path';
import { demarrerHote, RACINE } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';
import { mediane } from './outils/mesures.mjs';

const DEVIS = 5000;
const JOURNAL = 20000;

// The loop's own modules, bundled apart and laid over the served page, where
// the kit `Elv`, the page's markup and its storage are the real ones.
const banc = buildSync({
  stdin: {
    contents: `
      import * as etat from './etat.js';
      import * as boucle from './boucle.js';
      import * as fichiers from './fichiers.js';
      import { rendre } from './rendu.js';
      window.banc = { etat, boucle, fichiers, rendre };`,
    resolveDir: resolve(RACINE, 'outils/relances'),
    loader: 'js',
  },
  bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text;

function mesurer() {
  const { etat: E, boucle: B, fichiers: F, rendre } = window.banc;
  const J = Elv.aujourdhui();
  const lourd = E.etatVide();
  lourd.reglages.signature = 'Jean Dupont\nMenuiserie Dupont';
  for (let i = 0; i < 5000; i++) {
    const age = i % 40;
    lourd.devis.push({
      id: 'd-' + i, numero: 'D-2026-' + i, client: 'Client ' + i, objet: 'Travaux de menuiserie ' + i,
      montant: 1000 + i, dateEnvoi: Elv.ajouterJours(J, -age), email: 'c' + i + '@example.com', tel: '',
      canal: 'email', statut: i % 5 ? 'attente' : 'accepte',
      relances: age >= 14 ? [{ n: 1, jour: Elv.ajouterJours(J, -age + 6), heure: '09:00', canal: 'email' }] : [],
    });
  }
  for (let i = 0; i < 20000; i++) {
    lourd.journal.push({ jour: J, heure: '09:00', type: 'envoi', texte: 'Relance 1 envoyée à Client ' + i + ' (e-mail).' });
  }
  const base = JSON.stringify(lourd);
  const csv = ['numero;client;objet;montant;date_envoi;email;telephone'];
  for (let i = 0; i < 5000; i++) csv.push(`I-${i};Client importé ${i};Pose ${i};${1000 + i},50;02/10/2026;i${i}@example.com;`);
  const texteCSV = csv.join('\r\n');

  // Every run's time; the medians are taken outside the page.
  function chrono(tours, avant, faire) {
    const t = [];
    for (let k = 0; k < tours; k++) {
      E.remplacerEtat(JSON.parse(base));
      if (avant) avant();
      const t0 = performance.now();
      faire();
      t.push(performance.now() - t0);
    }
    return t;
  }
  // The floor writes the very entry that `sauver` writes, so both meet the same storage.
  const plancher = chrono(7, null, () => localStorage.setItem('elvarin.relances', JSON.stringify(E.etat)));
  const r = {
    octets: base.length,
    plancher,
    passage: chrono(7, null, () => B.boucle('ouverture')),
    sauvegarde: chrono(7, null, () => E.sauver()),
    stocke: (localStorage.getItem('elvarin.relances') || '').length,
    lecture: chrono(7, null, () => F.lireCSV(texteCSV)),
    import: chrono(1, null, () => F.importerCSV(texteCSV)),
    apresImport: E.etat.devis.length,
    aValider: E.etat.aValider.length,
    stockeApres: (localStorage.getItem('elvarin.relances') || '').length,
    // What the screen costs on its own, on the state an import leaves.
    rendu: chrono(1, () => F.importerCSV(texteCSV), () => rendre()),
  };
  // The page's own tool must not load this heavy state on a later start.
  localStorage.removeItem('elvarin.relances');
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
  const brut = await page.evaluate(mesurer);
  const r = { ...brut };
  for (const cle of ['plancher', 'passage', 'sauvegarde', 'lecture', 'import', 'rendu']) r[cle] = mediane(brut[cle]);
  const ligne = (nom, ms) => `  ${nom.padEnd(44)} ${ms.toFixed(1).padStart(8)} ms  ${(ms / r.plancher).toFixed(2).padStart(6)} × plancher`;
  console.log(`boucle : ${DEVIS} devis, ${JOURNAL} lignes de journal, état de ${(r.octets / 1e6).toFixed(2)} M caractères`);
  console.log(ligne('plancher (JSON.stringify + setItem)', r.plancher));
  console.log(ligne('passage de la boucle', r.passage));
  console.log(ligne('sauvegarde (sauver)', r.sauvegarde));
  console.log(ligne(`import de ${DEVIS} lignes (action entière)`, r.import));
  console.log(ligne('  dont lecture du CSV', r.lecture));
  console.log(ligne(`  dont un rendu de l'écran (${r.aValider} à valider)`, r.rendu));
  console.log(`  état stocké : ${(r.stocke / 1e6).toFixed(2)} M caractères avant l'import,`
    + ` ${(r.stockeApres / 1e6).toFixed(2)} M après (${r.apresImport} devis)`);
} finally {
  await nav.fermer();
  await hote.arreter();
}
