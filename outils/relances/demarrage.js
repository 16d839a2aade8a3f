// Start-up: gives the commands their screen, and runs the day check (the pass
// once a day by itself) at opening, within a minute after midnight, and when
// the window comes back.
import { charger } from './etat.js';
import { brancherEcran, verifierJour } from './commandes.js';
import { rendre, animerTotal, rendreValider, rendreDevis } from './rendu.js';
import { ouvrirDevis } from './fenetres.js';
import { brancherSaisie } from './saisie.js';
import { installerFilm } from './film.js';

const PERIODE_MS = 60 * 1000;

export function demarrer() {
  brancherEcran({ rendre, animerTotal, rendreValider, rendreDevis, ouvrirDevis });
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
