// The follow-up loop under a heavy state (5,000 quotes, 20,000 journal lines),
// in Chromium on the page served by the real executable, each beside its floor
// in the same page: a pass, against a hand loop over the same quotes making the
// same decisions and texts; reading a CSV of 5,000 rows, against splitting the
// same text; an import of 5,000 rows called from the page, against saving the
// record it leaves once and drawing as many plain rows as the tool draws.
// Figures only; nothing here fails on time.
import { buildSync } from 'esbuild';
import { resolve } from 'node:path';
import { demarrerHote, RACINE } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';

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
      import * as commandes from './commandes.js';
      import { rendre, rendreChange, animerTotal, rendreFiltre } from './rendu.js';
      commandes.brancherEcran({ rendre, rendreChange, animerTotal, rendreFiltre, ouvrirDevis() {} });
      window.banc = { etat, boucle, fichiers, commandes, rendre };`,
    resolveDir: resolve(RACINE, 'outils/relances'),
    loader: 'js',
  },
  bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text;

function mesurer() {
  const { etat: E, boucle: B, fichiers: F, commandes: C } = window.banc;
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

  const mediane = (t) => t.sort((a, b) => a - b)[t.length >> 1];
  function chrono(tours, avant, faire) {
    const t = [];
    for (let k = 0; k < tours; k++) {
      E.remplacerEtat(JSON.parse(base));
      if (avant) avant();
      const t0 = performance.now();
      faire();
      t.push(performance.now() - t0);
    }
    return mediane(t);
  }
  // The pass by hand: each waiting quote's age since its last sending, the
  // step it has reached, and a drafted text for each one due.
  const { r1, r2, arret } = lourd.reglages;
  const jourMs = Date.parse(J);
  const plancher = chrono(7, null, () => {
    const prets = [];
    for (const d of E.etat.devis) {
      if (d.statut !== 'attente') continue;
      const n = d.relances.length;
      const depuis = (jourMs - Date.parse(d.dateEnvoi)) / 864e5;
      const seuil = n === 0 ? r1 : n === 1 ? r2 : arret;
      if (depuis < seuil) continue;
      prets.push({ id: `v-${d.id}-${n + 1}`, devisId: d.id, n: n + 1, jour: J,
        texte: `Bonjour ${d.client},\n\nJe reviens vers vous au sujet du devis ${d.numero} (${d.objet}).\n\n${lourd.reglages.signature}` });
    }
    E.etat.aValider = prets;
  });
  const couper = chrono(7, null, () => texteCSV.split('\r\n').map((l) => l.split(';')));
  // The import's floor on the record the import leaves: written whole, and its
  // rows drawn as plain markup where the quote list goes.
  const esc = (v) => String(v).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  let dessinees = 0;
  const plancherImport = chrono(7, () => {
    C.importerCSV(texteCSV);
    dessinees = document.querySelectorAll('#liste-devis .devis-ligne').length;
  }, () => {
    // The storage may refuse it, as it refuses the tool's own write.
    const texte = JSON.stringify(E.etat);
    try {
      localStorage.setItem('elvarin.relances', texte);
    } catch { /* the same attempt as the tool's */ }
    document.getElementById('liste-devis').innerHTML = E.etat.devis.slice(0, dessinees).map((x) => `<div class="devis-ligne"><div>${esc(x.client)}</div>`
      + `<div>${esc(x.objet)}</div><div>${esc(x.montant)}</div><div>${esc(x.dateEnvoi)}</div></div>`).join('');
    document.body.getBoundingClientRect();
  });
  const r = {
    octets: base.length,
    plancher,
    couper,
    plancherImport,
    passage: chrono(7, null, () => B.boucle('ouverture')),
    lecture: chrono(7, null, () => F.lireCSV(texteCSV)),
    import: chrono(7, null, () => { C.importerCSV(texteCSV); document.body.getBoundingClientRect(); }),
    apresImport: E.etat.devis.length,
    dessinees,
    aValider: E.etat.aValider.length,
    journal: E.etat.journal.length,
    stockeApres: (localStorage.getItem('elvarin.relances') || '').length,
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
  const r = await page.evaluate(mesurer);
  const ms = (x) => `${x.toFixed(1).padStart(8)} ms`;
  const ligne = (nom, fig, plancher, nomPlancher) => console.log(`  ${nom.padEnd(36)} ${ms(fig)}   plancher ${ms(plancher)}`
    + ` (${nomPlancher})   rapport ${(fig / plancher).toFixed(2)}`);
  console.log(`boucle : ${DEVIS} devis, ${JOURNAL} lignes de journal, état de ${(r.octets / 1e6).toFixed(2)} M caractères ; médianes de 7`);
  ligne('passage de la boucle', r.passage, r.plancher, 'une boucle à la main sur les mêmes devis');
  ligne(`lecture du CSV de ${DEVIS} lignes`, r.lecture, r.couper, 'découper le même texte');
  ligne(`import de ${DEVIS} lignes (appelé dans la page)`, r.import, r.plancherImport, `sauver le résultat + ${r.dessinees} lignes simples, autant que l'outil`);
  console.log(`  après l'import : ${r.apresImport} devis, ${r.aValider} à valider, journal de ${r.journal} lignes,`
    + ` état stocké de ${(r.stockeApres / 1e6).toFixed(2)} M caractères`);
} finally {
  await nav.fermer();
  await hote.arreter();
}
