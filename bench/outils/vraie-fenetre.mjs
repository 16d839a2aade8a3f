// The tool's own window, driven as its user drives it: the real executable
// starts on a data folder holding a record, and clicks and keys go through the
// X server (geste.c), timed from the input to the first changed picture of the
// part of the window that the gesture changes. Where that part sits comes from
// the page's layout in the same engine, with the same record, in a window of
// the same size (`positions`).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, RACINE } from '../../tests/outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fermer, touche } from '../../tests/e2e/bureau.mjs';
import { dossierDonnees, lireFichierHote } from '../../tests/e2e/stockage.mjs';
import { mediane } from './mesures.mjs';

const TITRE = 'Tavolin · Elvarin';
const CALME_MS = 400;
// Between two keys, longer than the pause after which typing is written, so
// that no key lands on that write.
const CALME_FRAPPE_MS = 1500;

function compiler(atelier, source, ...bibliotheques) {
  const programme = join(atelier, source.replace(/\.c$/, ''));
  execFileSync('cc', ['-O2', '-o', programme, join(RACINE, 'bench', source), ...bibliotheques]);
  return programme;
}

// A home whose data folder holds `record`, with a still caret: its blinking
// would change a message's picture by itself.
function maison(home, record) {
  mkdirSync(join(home, '.config/gtk-3.0'), { recursive: true });
  writeFileSync(join(home, '.config/gtk-3.0/settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
  mkdirSync(dossierDonnees(home), { recursive: true });
  writeFileSync(join(dossierDonnees(home), 'relances.json'), JSON.stringify(record));
}

// Until the host's record file satisfies `condition`, at most `ms`; gives whether it did.
async function attendreRecord(home, condition, ms) {
  for (let t = 0; t < ms; t += 200) {
    if (condition(lireFichierHote(home))) return true;
    await attendre(200);
  }
  return false;
}

// The median of the rounds; NaN when a round saw its region never settle or
// never change (a gesture that missed), which the figure then says.
function geste(programme, id, point, region, tours, genre, calme = CALME_MS) {
  try {
    const sortie = execFileSync(programme, [id, point.x, point.y, region.x, region.y, region.l, region.h, tours, calme, genre]
      .map(String), { encoding: 'utf8', timeout: 120000 });
    return mediane(sortie.trim().split('\n').map(Number));
  } catch {
    return NaN;
  }
}

// Medians of `tours` of "Plus tard", a keystroke in a message and "Accepté",
// and of the pointer put on a button (the engine alone: no script runs).
export async function mesurerVraieFenetre(record, tours, p) {
  const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-geste-'));
  const programme = compiler(atelier, 'geste.c', '-lXtst', '-lXdamage', '-lX11');
  const home = join(atelier, 'home');
  maison(home, record);
  const hote = await demarrerHote({ home });
  try {
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The start's pass has prepared the items and saved them.
    await attendreRecord(home, (r) => r?.revision > 0, 120000);
    await attendre(1000);
    const r = {};
    r.survol = geste(programme, id, p.plusTard, p.boutonPlusTard, tours, 'survol');
    r.plusTard = geste(programme, id, p.plusTard, p.carte, tours, 'clic');
    // Into the message, its caret at the end.
    geste(programme, id, p.message, p.zone, 1, 'clic');
    touche(id, 'ctrl+End');
    r.frappe = geste(programme, id, p.message, p.zone, tours, 'touche', CALME_FRAPPE_MS);
    touche(id, 'Escape', 'Tab', 'End');
    await attendre(1500);
    const accepte = p.lignes.map((l) => geste(programme, id, l.accepte, l.qui, 1, 'clic'));
    r.accepte = accepte.some(Number.isNaN) ? NaN : mediane(accepte);
    fermer(id);
    await hote.fin;
    return r;
  } finally {
    await hote.arreter();
    rmSync(atelier, { recursive: true, force: true });
  }
}

// The median of `tours` imports of CSV, each in the tool started on `vide`:
// the text is pasted into the import window from the clipboard, then its
// button is clicked, timed to the veil gone from the page's title (the window
// closes once the import is done). A round whose record did not end with every row is not measured.
export async function mesurerImportVraieFenetre(vide, csv, lignes, tours, p) {
  const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-import-'));
  const programme = compiler(atelier, 'geste.c', '-lXtst', '-lXdamage', '-lX11');
  const source = join(atelier, 'devis.csv');
  writeFileSync(source, csv);
  const presse = spawn(compiler(atelier, 'presse-papiers.c', '-lX11'), [source], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    await new Promise((pret, echec) => {
      presse.stdout.once('data', pret);
      presse.once('exit', () => echec(new Error('le presse-papiers n\'a pas pu être pris')));
    });
    const temps = [];
    for (let i = 0; i < tours; i++) {
      const home = join(atelier, `home-${i}`);
      maison(home, vide);
      const hote = await demarrerHote({ home });
      try {
        const id = await attendreFenetre(TITRE, hote.enfant);
        await attendreDessin(id);
        await attendre(1000);
        cliquer(id, p.menu.x, p.menu.y);
        await attendre(500);
        // The menu opens on its first entry, the import; the keyboard takes
        // it wherever the window's own entries put it.
        touche(id, 'Return');
        await attendre(800);
        // The window opens with its text area focused.
        touche(id, 'ctrl+v');
        await attendre(3000);
        const t = geste(programme, id, p.envoyer, p.titre, 1, 'clic');
        const complet = await attendreRecord(home, (r) => r?.devis?.length === lignes, 30000);
        temps.push(complet ? t : NaN);
        fermer(id);
        await hote.fin;
      } finally {
        await hote.arreter();
      }
    }
    return temps.some(Number.isNaN) ? NaN : mediane(temps);
  } finally {
    presse.kill();
    rmSync(atelier, { recursive: true, force: true });
  }
}
