// Start-up, and the day check that makes the pass run once a day by itself:
// at opening, within a minute after midnight, and when the window comes back.
import { etat, charger, jour, completer, remplacerEtat, CLE } from './etat.js';
import {
  avecFichier, lireFichier, rattraperFichier, surRecordExterieur, ecouterAutresFenetres, fermer, exterieur,
} from './registre.js';
import { boucle } from './boucle.js';
import { agir } from './actions.js';
import { rendre } from './rendu.js';
import { brancherSaisie } from './saisie.js';
import { installerFilm } from './film.js';

const PERIODE_MS = 60 * 1000;
// A host that never answers must not keep the tool from starting.
const ATTENTE_FICHIER_MS = 20000;

// Any difference counts: a clock set back a day runs a pass too.
export function verifierJour() {
  if (etat.derniereBoucle === jour()) return false;
  agir(() => boucle('ouverture'));
  return true;
}

// Another window saved a newer record: it becomes the state before anything
// is saved over it.
function reprendre(r) {
  remplacerEtat(completer(r));
  Elv.stock.ecrire(CLE, etat, { muet: true });
  rendre();
  verifierJour();
}

function commencer(fichier) {
  charger(fichier);
  rattraperFichier(etat, fichier);
  surRecordExterieur(reprendre);
  ecouterAutresFenetres(CLE);
  window.elvAvantFermeture = fermer;
  brancherSaisie();
  rendre();
  verifierJour();
  setInterval(verifierJour, PERIODE_MS);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') verifierJour();
  });
}

export function demarrer() {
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
