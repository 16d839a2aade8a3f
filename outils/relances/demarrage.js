// Start-up, and the day check that makes the pass run once a day by itself:
// at opening, within a minute after midnight, and when the window comes back.
import { etat, charger, jour } from './etat.js';
import { boucle } from './boucle.js';
import { agir } from './actions.js';
import { rendre } from './rendu.js';
import { brancherSaisie } from './saisie.js';
import { installerFilm } from './film.js';

const PERIODE_MS = 60 * 1000;

// Any difference counts: a clock set back a day runs a pass too.
export function verifierJour() {
  if (etat.derniereBoucle === jour()) return false;
  agir(() => boucle('ouverture'));
  return true;
}

export function demarrer() {
  if (Elv.FILM) {
    installerFilm();
    return;
  }
  charger();
  brancherSaisie();
  rendre();
  verifierJour();
  setInterval(verifierJour, PERIODE_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') verifierJour();
  });
}
