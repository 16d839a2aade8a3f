// The tool's own window, driven as its user drives it: the real executable
// starts on a data folder holding RECORD, its pass prepares the items, and
// clicks and keys go through the X server (geste.c), timed from the input to
// the first changed picture of the part of the window that the gesture
// changes. Where that part sits comes from the page's layout in the same
// engine, with the same record, in a window of the same size (`positions`).
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, RACINE } from '../../tests/outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, fermer, touche } from '../../tests/e2e/bureau.mjs';
import { dossierDonnees } from '../../tests/e2e/stockage.mjs';
import { mediane } from './mesures.mjs';

const TITRE = 'Tavolin · Elvarin';
const CALME_MS = 400;
// Between two keys, longer than the pause after which typing is written, so
// that no key lands on that write.
const CALME_FRAPPE_MS = 1500;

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
  const home = join(atelier, 'home');
  const programme = join(atelier, 'geste');
  execFileSync('cc', ['-O2', '-o', programme, join(RACINE, 'bench/geste.c'), '-lXtst', '-lX11']);
  // A still caret: its blinking would change the message's picture by itself.
  mkdirSync(join(home, '.config/gtk-3.0'), { recursive: true });
  writeFileSync(join(home, '.config/gtk-3.0/settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
  mkdirSync(dossierDonnees(home), { recursive: true });
  const fichier = join(dossierDonnees(home), 'relances.json');
  writeFileSync(fichier, JSON.stringify(record));
  const hote = await demarrerHote({ home });
  try {
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The start's pass has prepared the items and saved them.
    for (let i = 0; i < 600 && !(JSON.parse(readFileSync(fichier, 'utf8')).revision > 0); i++) await attendre(200);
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
