// A large record at start, in the tool's own window (WebKitGTK): the real
// executable on a data folder holding 20,000 quotes, its engine storage empty,
// then started again on the same folders (the record in the engine's storage,
// as far as the engine took it), each from the process's start to the settled
// screen (regard.c: no change for CALME_MS, the time of the last change), and
// the proportional memory (PSS) of its whole process tree then and once the
// record is written back, by process. The floor: a bare window of the same engine loading the same page
// with the same JSON inlined and parsed, holding it. Rounds alternated;
// medians of TOURS (at least 5). Figures only; nothing fails on time.
import { mkdirSync, readFileSync, rmSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fermer, faussesApplications } from '../tests/e2e/bureau.mjs';
import { EXECUTABLE } from '../tests/outils/hote.mjs';
import { ligne, record, tailles, TOURS } from './outils/donnees.mjs';
import { medianeMesuree } from './outils/mesures.mjs';
import { attendre, attendreRecord, compiler, demarrage, maison, pss, TITRE } from './outils/vraie-fenetre.mjs';

const N = tailles([20000]).at(-1);
const CALME_MS = 2500;
const APRES_MS = 3000;
const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-demarrage-'));
const plancher = compiler(atelier, 'plancher-webkit.c');
const regard = compiler(atelier, 'regard.c');
const fausses = faussesApplications();

const texte = JSON.stringify(record(N));
// The JSON's own text inlined as a string literal and parsed before the
// page's scripts, the object kept.
const page = readFileSync(join(dirname(EXECUTABLE), 'page/index.html'), 'utf8');
const pagePlancher = join(atelier, 'plancher.html');
const enLigne = `<script>window.recordEnLigne = JSON.parse(${JSON.stringify(texte).replace(/<\//g, '<\\/')});</script>`;
writeFileSync(pagePlancher, page.replace(/<head>/i, (h) => h + enLigne));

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

const r = { froid: [], stockage: [], plancher: [] };
try {
  for (let i = 0; i < TOURS; i++) {
    const home = join(atelier, `home-${i}`);
    maison(home, texte);
    r.froid.push(await outil(home));
    const home2 = join(atelier, `home-plancher-${i}`);
    mkdirSync(home2, { recursive: true });
    const p = await demarrage(regard, plancher, [pagePlancher, join(home2, 'donnees')], { HOME: home2 }, 'plancher', CALME_MS);
    await attendre(APRES_MS);
    p.memApres = pss(p.enfant.pid);
    p.enfant.kill('SIGTERM');
    await fin(p.enfant);
    r.plancher.push(p);
    r.stockage.push(await outil(home));
    rmSync(home, { recursive: true, force: true });
    rmSync(home2, { recursive: true, force: true });
  }
} finally {
  rmSync(atelier, { recursive: true, force: true });
}

const med = (l, f) => medianeMesuree(l.map(f));
const mio = (x) => (Number.isFinite(x) ? `${x.toFixed(0).padStart(6)} Mio` : ' non mesuré');
const plancherRendu = med(r.plancher, (m) => m.rendu);
const nom = 'fenêtre nue, la page, le même JSON en ligne et lu';
console.log(`Démarrage, la fenêtre de l'outil (WebKitGTK), ${N.toLocaleString('fr-FR')} devis (record de`
  + ` ${(texte.length / 1e6).toFixed(2)} M caractères) ; du lancement à l'écran immobile, médianes de ${TOURS}, alternées`);
ligne('dossier de données, stockage du moteur vide', med(r.froid, (m) => m.rendu), plancherRendu, nom);
ligne('second démarrage (record dans le stockage)', med(r.stockage, (m) => m.rendu), plancherRendu, nom);
ligne('premier dessin (stockage vide)', med(r.froid, (m) => m.dessin), med(r.plancher, (m) => m.dessin), nom);
// Where it is: the window's own process (the host, or the bare window's), the
// engine's processes, each with its anonymous share (heaps) beside it; at the
// settled screen, then once the record is written back (the floor as long after).
for (const [quand, cle] of [['à l\'écran immobile', 'mem'], ['le record réécrit', 'memApres']]) {
  const f = (g) => (m) => g(m[cle]);
  ligne(`mémoire PSS de l'arbre, ${quand}`, med(r.froid, f((x) => x.total)), med(r.plancher, f((x) => x.total)),
    'fenêtre nue tenant le même JSON', mio);
  for (const [partie, nom] of [['fenetre', 'le processus de la fenêtre'], ['web', 'le processus web du moteur'],
    ['reseau', 'le processus réseau du moteur'], ['autres', 'les autres']]) {
    for (const [genre, suffixe] of [['pss', ''], ['anon', ', anonyme']]) {
      const g = f((x) => x.parties[partie][genre]);
      ligne(`  dont ${nom}${suffixe}`, med(r.froid, g), med(r.plancher, g), 'le même de la fenêtre nue', mio);
    }
  }
}
