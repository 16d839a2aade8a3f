// Start-up: gives the commands their screen, takes the record from the newer
// of the two stores, and runs the day check (the pass once a day by itself) at
// opening, within a minute after midnight, and when the window comes back.
import { etat, charger, completer, remplacerReel, enSimulation, CLE } from './etat.js';
import { brancherEcran, verifierJour, ecrireEnAttente } from './commandes.js';
import {
  avecFichier, lireFichier, rattraperFichier, surRecordExterieur, ecouterAutresFenetres, fermer, exterieur,
  aEcrireAvantFermeture,
} from './registre.js';
import { rendre, rendreChange, animerTotal, rendreFiltre } from './rendu.js';
import { ouvrirDevis } from './fenetres.js';
import { brancherSaisie, saisieCalme } from './saisie.js';
import { installerFilm } from './film.js';
import { garderFocus } from './focus.js';
import { placerBlocs } from './disposition.js';

const PERIODE_MS = 60 * 1000;
// A host that never answers must not keep the tool from starting.
const ATTENTE_FICHIER_MS = 20000;

// Another window saved a newer record: it becomes the state before anything
// is saved over it. During a simulation it takes the record's place, behind
// the copy on screen, and shows on the return to today.
function reprendre(r) {
  const nouveau = remplacerReel(completer(r));
  Elv.stock.ecrire(CLE, nouveau, { muet: true });
  if (enSimulation()) return;
  rendre();
  verifierJour();
}

function commencer(fichier) {
  charger(fichier);
  rattraperFichier(etat, fichier);
  surRecordExterieur(reprendre);
  ecouterAutresFenetres(CLE);
  // The host's close waits for what was typed to be written.
  aEcrireAvantFermeture(() => ecrireEnAttente());
  window.elvAvantFermeture = () => saisieCalme().then(fermer);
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

export function demarrer() {
  brancherEcran({ rendre, rendreChange, animerTotal, rendreFiltre, ouvrirDevis });
  placerBlocs();
  if (Elv.FILM) {
    installerFilm();
    return;
  }
  // In a plain browser the start stays synchronous, as it always was.
  if (!avecFichier()) {
    commencer(null);
    return;
  }
  const lecture = lireFichier();
  const delai = new Promise((r) => { setTimeout(() => r(undefined), ATTENTE_FICHIER_MS); });
  Promise.race([lecture, delai]).then((fichier) => {
    commencer(fichier ?? null);
    // A host too slow for the delay: its record is still taken when it comes, if newer.
    if (fichier === undefined) lecture.then((tard) => tard && exterieur(tard));
  });
}
