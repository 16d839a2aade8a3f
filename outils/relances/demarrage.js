// Start-up: gives the commands their screen, and runs the day check (the pass
// once a day by itself) at opening, within a minute after midnight, and when
// the window comes back.
import { charger } from './etat.js';
import { brancherEcran, verifierJour, ecrireEnAttente } from './commandes.js';
import { rendre, rendreChange, animerTotal, rendreFiltre } from './rendu.js';
import { ouvrirDevis } from './fenetres.js';
import { brancherSaisie } from './saisie.js';
import { installerFilm } from './film.js';
import { garderFocus } from './focus.js';
import { placerBlocs } from './disposition.js';

const PERIODE_MS = 60 * 1000;

export function demarrer() {
  brancherEcran({ rendre, rendreChange, animerTotal, rendreFiltre, ouvrirDevis });
  placerBlocs();
  if (Elv.FILM) {
    installerFilm();
    return;
  }
  charger();
  brancherSaisie();
  rendre();
  verifierJour();
  // A pass that redraws under the user keeps his focus, in a message too.
  const verifier = () => garderFocus(verifierJour);
  setInterval(verifier, PERIODE_MS);
  // What was typed is written before the page may go: hidden, or unloaded.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') ecrireEnAttente();
    else verifier();
  });
  window.addEventListener('pagehide', ecrireEnAttente);
}
