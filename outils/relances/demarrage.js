// Start-up: gives the commands their screen, and runs the day check (the pass
// once a day by itself) at opening, within a minute after midnight, and when
// the window comes back.
import { charger } from './etat.js';
import { brancherEcran, verifierJour, ecrireEnAttente } from './commandes.js';
import { rendre, rendreChange, animerTotal, rendreFiltre } from './rendu.js';
import { ouvrirDevis } from './fenetres.js';
import { brancherSaisie } from './saisie.js';
import { installerFilm } from './film.js';

const PERIODE_MS = 60 * 1000;

export function demarrer() {
  brancherEcran({ rendre, rendreChange, animerTotal, rendreFiltre, ouvrirDevis });
  if (Elv.FILM) {
    installerFilm();
    return;
  }
  charger();
  brancherSaisie();
  rendre();
  verifierJour();
  setInterval(verifierJour, PERIODE_MS);
  // What was typed is written before the page may go: hidden, or unloaded.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') ecrireEnAttente();
    else verifierJour();
  });
  window.addEventListener('pagehide', ecrireEnAttente);
}
