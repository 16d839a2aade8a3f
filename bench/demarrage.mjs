// A large record at start, in the tool's own window (WebKitGTK): the real
// executable on a data folder holding 20,000 quotes, its engine storage empty,
// then started again on the same folders (the record in the engine's storage,
// as far as the engine took it), each from the process's start to the settled
// screen (regard.c: no change for CALME_MS, the time of the last change), and
// the proportional memory (PSS) of its whole process tree then and once the
// record is written back, by process. The floor: a bare window of the same
// engine loading the same page with the same JSON inlined and parsed, holding
// it. Two records: one whose follow-ups are drafted (the day's pass done, as a
// record is on any later start), and the same quotes before any pass, whose
// start drafts 20,000 follow-ups; that one is also weighed against the bare
// window holding the record the start made. Rounds alternated; medians of
// TOURS (at least 5). Figures only; nothing fails on time.
import { mkdirSync, readFileSync, rmSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fermer, faussesApplications } from '../tests/e2e/bureau.mjs';
import { EXECUTABLE } from '../tests/outils/hote.mjs';
import { ligne, record, tailles, TOURS } from './outils/donnees.mjs';
import { medianeMesuree } from './outils/mesures.mjs';
import { lireFichierHote } from '../tests/e2e/stockage.mjs';
import { attendre, attendreRecord, compiler, demarrage, maison, pss, TITRE } from './outils/vraie-fenetre.mjs';

const N = tailles([20000]).at(-1);
const CALME_MS = 2500;
const APRES_MS = 3000;
const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-demarrage-'));
const plancher = compiler(atelier, 'plancher-webkit.c');
const regard = compiler(atelier, 'regard.c');
const fausses = faussesApplications();

// The bare window: the JSON's own text inlined as a string literal and parsed
// before the page's scripts, the object kept.
const page = readFileSync(join(dirname(EXECUTABLE), 'page/index.html'), 'utf8');
let pages = 0;
function pagePlancher(texte) {
  const chemin = join(atelier, `plancher-${pages++}.html`);
  const enLigne = `<script>window.recordEnLigne = JSON.parse(${JSON.stringify(texte).replace(/<\//g, '<\\/')});</script>`;
  writeFileSync(chemin, page.replace(/<head>/i, (h) => h + enLigne));
  return chemin;
}

const fin = (enfant) => new Promise((r) => (enfant.exitCode !== null || enfant.signalCode !== null ? r() : enfant.once('exit', r)));
async function outil(home) {
  const m = await demarrage(regard, EXECUTABLE, [], { HOME: home, XDG_DATA_HOME: '', PATH: fausses.chemin }, TITRE, CALME_MS);
  // Once the start's pass is in the file: what the host holds after handing
  // the record over and writing it back.
  await attendreRecord(home, (f) => f?.revision > 0, 60000);
  await attendre(APRES_MS);
  m.memApres = pss(m.enfant.pid);
  // Closed as a user closes it: its record is written before it ends.
  fermer(m.id);
  await Promise.race([fin(m.enfant), attendre(60000)]);
  if (m.enfant.exitCode === null) {
    m.enfant.kill('SIGTERM');
    await fin(m.enfant);
  }
  return m;
}

async function fenetreNue(chemin, i) {
  const home = join(atelier, `home-plancher-${i}`);
  mkdirSync(home, { recursive: true });
  const p = await demarrage(regard, plancher, [chemin, join(home, 'donnees')], { HOME: home }, 'plancher', CALME_MS);
  await attendre(APRES_MS);
  p.memApres = pss(p.enfant.pid);
  p.enfant.kill('SIGTERM');
  await fin(p.enfant);
  rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  return p;
}

// Rounds of the tool on `texte` (its folder, then again with the engine's
// storage) alternated with the bare window on each of `planchers`.
async function tours(texte, planchers) {
  const r = { froid: [], stockage: [], planchers: planchers.map(() => []) };
  for (let i = 0; i < TOURS; i++) {
    const home = join(atelier, `home-${i}`);
    maison(home, texte);
    r.froid.push(await outil(home));
    for (const [k, chemin] of planchers.entries()) r.planchers[k].push(await fenetreNue(chemin, i));
    r.stockage.push(await outil(home));
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
  return r;
}

const med = (l, f) => medianeMesuree(l.map(f));
const mio = (x) => (Number.isFinite(x) ? `${x.toFixed(0).padStart(6)} Mio` : ' non mesuré');
const NOM = 'fenêtre nue, la page, le même JSON en ligne et lu';

function temps(r, k = 0) {
  const pl = r.planchers[k];
  ligne('dossier de données, stockage du moteur vide', med(r.froid, (m) => m.rendu), med(pl, (m) => m.rendu), NOM);
  ligne('second démarrage (record dans le stockage)', med(r.stockage, (m) => m.rendu), med(pl, (m) => m.rendu), NOM);
  ligne('premier dessin (stockage vide)', med(r.froid, (m) => m.dessin), med(pl, (m) => m.dessin), NOM);
}

// Where it is: the window's own process (the host, or the bare window's), the
// engine's processes, each with its anonymous share (heaps) beside it; at the
// settled screen, then once the record is written back (the floor as long after).
function memoire(r, k, nomPlancher, detail) {
  const pl = r.planchers[k];
  for (const [quand, cle] of [['à l\'écran immobile', 'mem'], ['le record réécrit', 'memApres']]) {
    const f = (g) => (m) => g(m[cle]);
    ligne(`mémoire PSS de l'arbre, ${quand}`, med(r.froid, f((x) => x.total)), med(pl, f((x) => x.total)), nomPlancher, mio);
    if (!detail) continue;
    for (const [partie, nom] of [['fenetre', 'le processus de la fenêtre'], ['web', 'le processus web du moteur'],
      ['reseau', 'le processus réseau du moteur'], ['autres', 'les autres']]) {
      for (const [genre, suffixe] of [['pss', ''], ['anon', ', anonyme']]) {
        const g = f((x) => x.parties[partie][genre]);
        ligne(`  dont ${nom}${suffixe}`, med(r.froid, g), med(pl, g), 'le même de la fenêtre nue', mio);
      }
    }
  }
}

const sansPassage = JSON.stringify(record(N));
const taille = (t) => `${(t.length / 1e6).toFixed(2)} M caractères`;
try {
  // The record of a later start is the one a first start wrote: the same
  // quotes with their follow-ups drafted, today's pass done.
  const premier = join(atelier, 'premier');
  maison(premier, sansPassage);
  await outil(premier);
  const redige = JSON.stringify(lireFichierHote(premier));
  rmSync(premier, { recursive: true, force: true, maxRetries: 10 });

  const pageRedige = pagePlancher(redige);
  const a = await tours(redige, [pageRedige]);
  console.log(`Démarrage, la fenêtre de l'outil (WebKitGTK), ${N.toLocaleString('fr-FR')} devis et leurs relances rédigées`
    + ` (record de ${taille(redige)}) ; du lancement à l'écran immobile, médianes de ${TOURS}, alternées`);
  temps(a);
  memoire(a, 0, 'fenêtre nue tenant le même JSON', true);

  const b = await tours(sansPassage, [pagePlancher(sansPassage), pageRedige]);
  console.log(`Premier démarrage du jour, ${N.toLocaleString('fr-FR')} devis sans relance (record de ${taille(sansPassage)}) :`
    + ` le passage rédige ${N.toLocaleString('fr-FR')} relances`);
  temps(b);
  memoire(b, 0, 'fenêtre nue tenant le JSON de départ', true);
  memoire(b, 1, 'fenêtre nue tenant le record rédigé', false);
} finally {
  rmSync(atelier, { recursive: true, force: true, maxRetries: 10 });
}
