// Everything the user does arrives through listeners on the document: clicks
// (by their data-action key), typing in a message, the keys of an open window
// (Escape, Tab), and drops, which go nowhere.
import {
  valider, plusTard, classer, repondre, changerCanal, changerTexte, changerFiltre,
  avancerJours, revenirDateDuJour, viderExemple, ecrireEnAttente, relancer, ouvrirPdfDevis, supprimerPdfDevis,
} from './commandes.js';
import { ajusterHauteur, afficherSuivants } from './rendu.js';
import {
  fermerFenetre, ouvrirDevis, ouvrirReglages, ouvrirRappel, tabulerDansFenetre,
} from './fenetres.js';
import { ouvrirMenu } from './menu.js';
import { garderFocus, montrerSousEntete } from './focus.js';
import { ouvrirResultats } from './fenetre-resultats.js';

const id = (b) => b.getAttribute('data-id');

// Action key → what it does with the element that carries it.
const ACTIONS = {
  valider: (b) => valider(id(b)),
  'plus-tard': (b) => plusTard(id(b)),
  classer: (b) => classer(id(b)),
  // "À rappeler" asks for the day first.
  rep: (b) => (b.getAttribute('data-type') === 'rappeler' ? ouvrirRappel(id(b)) : repondre(id(b), b.getAttribute('data-type'))),
  relancer: (b) => relancer(id(b)),
  canal: (b) => changerCanal(id(b), b.getAttribute('data-canal')),
  filtre: (b) => changerFiltre(b.getAttribute('data-filtre')),
  'jour+1': () => avancerJours(1),
  'jour+7': () => avancerJours(7),
  jour0: () => revenirDateDuJour(),
  ajouter: () => ouvrirDevis(),
  editer: (b) => ouvrirDevis(id(b)),
  menu: () => ouvrirMenu(),
  reglages: () => ouvrirReglages(),
  resultats: () => ouvrirResultats(),
  vider: () => viderExemple(),
  suivants: (b) => afficherSuivants(b.getAttribute('data-liste')),
  // The quote's PDF, from its row or its form.
  'ouvrir-pdf': (b) => ouvrirPdfDevis(id(b)),
  'supprimer-pdf': (b) => supprimerPdfDevis(id(b)),
};

const zone = () => document.getElementById('fenetre-zone');

// Where the pointer went down: a press in a field released over the veil (a text
// selection dragged out) is not a click on the veil and must not lose the window.
let depart = null;

function clic(e) {
  // The demo's pointer only styles its target; nothing acts.
  if (Elv.FILM) return;
  const cible = e.target;
  if (!(cible instanceof Element)) return;
  // Only the closing element itself: a click inside the window is not one on the veil.
  if (cible.hasAttribute('data-fermer') && zone().contains(cible)) {
    // A click from the keyboard has no press of its own (detail 0).
    if (e.detail === 0 || depart === cible) fermerFenetre();
    return;
  }
  const porteur = cible.closest('[data-action]');
  if (!porteur) return;
  const cle = porteur.getAttribute('data-action');
  // The redraw replaces the control: the focus is put back on it, or on what
  // comes next, instead of falling to the top of the page.
  if (Object.hasOwn(ACTIONS, cle)) garderFocus(() => ACTIONS[cle](porteur), porteur);
}

const estMessage = (t) => t instanceof HTMLTextAreaElement && t.classList.contains('message');

// Into the state at each keystroke, written at the pause, never redrawn, so
// the caret stays where it is.
function frappe(e) {
  const t = e.target;
  if (Elv.FILM || !estMessage(t)) return;
  changerTexte(t.getAttribute('data-id'), t.value);
  ajusterHauteur(t);
}

// Leaving the message writes what was typed at once.
function sortie(e) {
  if (!Elv.FILM && estMessage(e.target)) ecrireEnAttente();
}

function touche(e) {
  if (!zone().firstElementChild) return;
  if (e.key === 'Escape') {
    // The key is the window's: the engine has nothing left to do with it.
    e.preventDefault();
    fermerFenetre();
  } else if (e.key === 'Tab') {
    tabulerDansFenetre(e);
  }
}

// The window hands keys to the page one at a time, each after the page took
// the one before: a close answered at once would lose the keys still on their
// way. The close waits until no key has come for a short while.
const CALME_MS = 150;
const CALME_MAX_MS = 700;
let derniereTouche = -Infinity;

export function saisieCalme() {
  const debut = performance.now();
  return new Promise((fini) => {
    const voir = () => {
      const maintenant = performance.now();
      const reste = CALME_MS - (maintenant - derniereTouche);
      if (reste <= 0 || maintenant - debut >= CALME_MAX_MS) fini();
      else setTimeout(voir, reste);
    };
    voir();
  });
}

// Nothing dropped on the page goes anywhere: left to itself, the engine would
// show a dropped file or follow a dropped link in place of the tool. The quote
// form takes a PDF before this (it cancels the event itself).
function depot(e) {
  if (e.defaultPrevented) return;
  e.preventDefault();
  if (e.dataTransfer) e.dataTransfer.dropEffect = 'none';
}

export function brancherSaisie() {
  document.addEventListener('keydown', () => { derniereTouche = performance.now(); }, true);
  document.addEventListener('pointerdown', (e) => { depart = e.target; }, true);
  document.addEventListener('click', clic);
  document.addEventListener('input', frappe);
  document.addEventListener('focusout', sortie);
  document.addEventListener('keydown', touche);
  document.addEventListener('focusin', montrerSousEntete);
  for (const type of ['dragenter', 'dragover', 'drop']) document.addEventListener(type, depot);
}
