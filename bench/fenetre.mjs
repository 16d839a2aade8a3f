// The window: time from the process's start to the first full render of the
// example in the window, for the real executable and for the engine's floor (a
// minimal WebKitGTK window loading the same document from memory, built here),
// and the proportional memory (PSS) of each one's process tree. Runs under the
// display `make bench` provides.
//
// The render is read from the screen, the way a user sees it: the window's
// picture is read over and over (regard.c) until, once drawn, it has stopped
// changing for a while. Two figures come of it: the first drawn picture (the
// page's first paint) and the last change (the full render, the page's
// count-up of the waiting total included). TOURS=n sets the number of starts
// of each (at least 5), alternated; DETAIL=1 prints every change's time on
// standard error.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { EXECUTABLE } from '../tests/outils/hote.mjs';
import { TOURS } from './outils/donnees.mjs';
import { mediane } from './outils/mesures.mjs';
import { compiler, demarrage, TITRE } from './outils/vraie-fenetre.mjs';

const pageHtml = join(dirname(EXECUTABLE), 'page/index.html');
const CALME_MS = 3000; // unchanged this long: the picture has settled

const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-fenetre-'));
const plancher = compiler(atelier, 'plancher-webkit.c');
const regard = compiler(atelier, 'regard.c');

async function mesurer(commande, args, env, titre) {
  const m = await demarrage(regard, commande, args, env, titre, CALME_MS);
  m.enfant.kill('SIGTERM');
  await new Promise((r) => (m.enfant.exitCode === null ? m.enfant.once('exit', r) : r()));
  if (process.env.DETAIL) console.error(titre, m.changements.map(([t, d]) => (d ? t : `(${t})`)).join(' '));
  return m;
}

const hote = [];
const base = [];
try {
  for (let i = 0; i < TOURS; i++) {
    // A fresh HOME for both, so that neither starts on the other's warm caches.
    const home = mkdtempSync(join(atelier, 'home-'));
    hote.push(await mesurer(EXECUTABLE, [], { HOME: home, XDG_DATA_HOME: '' }, TITRE));
    const home2 = mkdtempSync(join(atelier, 'home-'));
    base.push(await mesurer(plancher, [pageHtml, join(home2, 'donnees')], { HOME: home2 }, 'plancher'));
  }
} finally {
  rmSync(atelier, { recursive: true, force: true });
}

const r = (x) => Math.round(x);
const figure = (mesures, f) => mediane(mesures.map(f));
const ligne = (libelle, f, unite) => {
  const h = figure(hote, f);
  const b = figure(base, f);
  console.log(`  ${libelle} : hôte ${r(h)} ${unite}, plancher WebKitGTK ${r(b)} ${unite}, rapport ${(h / b).toFixed(2)}`);
};
console.log(`fenêtre, l'exemple, médiane de ${TOURS} démarrages à froid (dossier de données neuf), alternés, depuis le lancement du processus :`);
ligne('premier dessin de la page', (m) => m.dessin, 'ms');
ligne('rendu complet de l\'exemple (image immobile)', (m) => m.rendu, 'ms');
ligne('mémoire proportionnelle (PSS) du processus', (m) => m.mem.seul, 'Mio');
ligne('PSS avec ses processus WebKit', (m) => m.mem.total, 'Mio');
console.log(`  détail, rendu complet : hôte ${hote.map((m) => r(m.rendu)).join(', ')} ms ; plancher ${base.map((m) => r(m.rendu)).join(', ')} ms`);
