// Start-up: gives the commands their screen, takes the record from the newer
// of the two stores, and runs the day check (the pass once a day by itself) at
// opening, within a minute after midnight, and when the window comes back.
// A record file that cannot become the state is moved aside, whole, before
// anything is written, and the start goes on from the newest usable copy.
import {
  etat, charger, completer, remplacerEtat, remplacerReel, enSimulation, etatVide, lireStockage, noter, CLE, toutEcrire, sauver,
} from './etat.js';
import { brancherEcran, verifierJour, passerAuChargement, ecrireEnAttente } from './commandes.js';
import {
  avecFichier, lireFichierBrut, ecarterFichier, bloquerFichier, listerCopies, lireCopie, revisionDe, rattraperFichier,
  surRecordExterieur, ecouterAutresFenetres, fermer, exterieur, aEcrireAvantFermeture,
} from './registre.js';
import { rendre, rendreChange, animerTotal, rendreFiltre, remesurerMessages } from './rendu.js';
import { ouvrirDevis, quandCopie } from './fenetres.js';
import { brancherSaisie, saisieCalme } from './saisie.js';
import { installerFilm } from './film.js';
import { garderFocus } from './focus.js';
import { placerBlocs } from './disposition.js';

const PERIODE_MS = 60 * 1000;
// A host that never answers must not keep the tool from starting.
const ATTENTE_FICHIER_MS = 20000;

// What the start tells about a record it could not take stays on screen long
// enough to be read, and in the journal.
const DUREE_AVIS = 20000;

// Another window saved a newer record: it becomes the state before anything
// is saved over it. During a simulation it takes the record's place, behind
// the copy on screen, and shows on the return to today. Gives false for a
// record that cannot.
function reprendre(r) {
  const s = completer(r);
  if (!s) return false;
  if (enSimulation()) {
    Elv.stock.ecrire(CLE, remplacerReel(s), { muet: true });
    return true;
  }
  const avant = etat;
  remplacerEtat(s);
  if (!dessine()) {
    remplacerEtat(avant);
    rendre();
    return false;
  }
  Elv.stock.ecrire(CLE, etat, { muet: true });
  verifierJour();
  return true;
}

// Whether the screen draws the state. A start first makes the day's pass if
// due (`passe` then says so, for commencer to save it): a record that fails
// to draw is replaced, pass and all, before anything is saved.
let passe = false;
function dessine({ auDemarrage = false } = {}) {
  if (auDemarrage) passe = passerAuChargement();
  try {
    rendre();
    return true;
  } catch {
    passe = false;
    return false;
  }
}

// The newest dated copy that passes the check and holds quotes, or null.
async function derniereCopieSaine() {
  for (const copie of (await listerCopies()) || []) {
    if (!copie.devis) continue;
    try {
      const record = completer(JSON.parse(await lireCopie(copie.nom)));
      if (record) return { record, copie };
    } catch {
      // An unreadable copy: the next one.
    }
  }
  return null;
}

// The file cannot become the state: moved aside, whole, before anything is
// written; then the newest usable copy, or the storage's record when newer,
// takes its place. Gives that record (or null: empty start) and what to tell.
async function secours() {
  let chemin;
  try {
    chemin = await ecarterFichier();
  } catch (e) {
    bloquerFichier();
    return {
      fichier: null,
      avis: `Le fichier relances.json n'est pas lisible par l'outil et n'a pas pu être mis de côté (${e?.message ?? e}) : `
        + "il reste tel quel et rien n'y sera écrit. Exportez une sauvegarde (Fichier).",
    };
  }
  let avis = "Le fichier relances.json n'était pas lisible par l'outil : il a été mis de côté, intact, sous "
    + chemin + '.';
  const copie = await derniereCopieSaine();
  const local = lireStockage();
  if (local && (!copie || revisionDe(local) >= revisionDe(copie.record))) avis += ' Reprise des données gardées par la fenêtre.';
  else if (copie) avis += ' Reprise de la sauvegarde automatique du ' + quandCopie(copie.copie) + '.';
  else avis += " Aucune sauvegarde automatique n'est utilisable : l'outil démarre vide.";
  return { fichier: copie ? copie.record : null, avis };
}

function dire(avis) {
  noter('boucle', avis);
  Elv.toast(avis, DUREE_AVIS);
}

// The file as read, through the check: its record, or a move aside first.
async function depuisLeFichier() {
  const lu = await lireFichierBrut();
  if (lu.absent) return { fichier: null, avis: null };
  const fichier = completer(lu.record);
  return fichier ? { fichier, avis: null } : secours();
}

// Loads, and makes sure the screen draws what was loaded: a record that still
// fails to draw is left (the file moved aside like an unreadable one) and the
// start goes on from the next one, at worst empty.
const NON_DESSINE = "Ces données n'ont pas pu être affichées : l'outil démarre vide.";

function chargerSansFichier() {
  charger(null);
  if (dessine({ auDemarrage: true })) return { fichier: null, avis: null };
  remplacerEtat(etatVide());
  return { fichier: null, avis: NON_DESSINE };
}

async function chargerEtDessiner({ fichier, avis }) {
  charger(fichier, { vide: Boolean(avis) });
  if (dessine({ auDemarrage: true })) return { fichier, avis };
  if (fichier && etat === fichier && !avis) {
    ({ fichier, avis } = await secours());
    charger(fichier, { vide: true });
    if (dessine({ auDemarrage: true })) return { fichier, avis };
  }
  remplacerEtat(etatVide());
  return { fichier: null, avis: (avis ? avis + ' ' : '') + NON_DESSINE };
}

function commencer({ fichier, avis }) {
  surRecordExterieur(reprendre);
  ecouterAutresFenetres(CLE);
  // The host's close waits for what was typed to be written.
  aEcrireAvantFermeture(() => ecrireEnAttente());
  window.elvAvantFermeture = () => saisieCalme().then(fermer);
  brancherSaisie();
  if (avis) {
    dire(avis);
    rendre();
  }
  rattraperFichier(etat, fichier);
  if (passe) sauver();
  verifierJour();
  // A pass that redraws under the user keeps his focus, in a message too.
  const verifier = () => garderFocus(verifierJour);
  setInterval(verifier, PERIODE_MS);
  // Everything pending is written before the page may go: hidden, or unloaded.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') toutEcrire();
    else verifier();
  });
  window.addEventListener('pagehide', toutEcrire);
  let mesure = 0;
  const remesurer = () => {
    if (!mesure) mesure = requestAnimationFrame(() => { mesure = 0; remesurerMessages(); });
  };
  if (document.fonts) document.fonts.ready.then(remesurer);
  window.addEventListener('resize', remesurer);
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
    commencer(chargerSansFichier());
    return;
  }
  const lecture = depuisLeFichier();
  const delai = new Promise((r) => { setTimeout(() => r(undefined), ATTENTE_FICHIER_MS); });
  Promise.race([lecture, delai]).then(async (depart) => {
    commencer(await chargerEtDessiner(depart ?? { fichier: null, avis: null }));
    // A host too slow for the delay: its record is still taken when it comes, if newer.
    if (depart === undefined) {
      lecture.then((tard) => {
        if (tard.avis) dire(tard.avis);
        if (tard.fichier) exterieur(tard.fichier);
      });
    }
  });
}
