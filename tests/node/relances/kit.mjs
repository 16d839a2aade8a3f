// The page's kit, built by its own factory for Node with the page's outside
// effects (storage, toast, links, downloads, clock) kept in memory so tests
// can look at them; and a screen for the commands that records what they
// asked it to draw or open (the page tests draw for real in Chromium).
import { creerKit } from '../../../outils/commun/kit.js';
import { typo } from '../../../outils/commun/texte.js';
import { brancherEcran } from '../../../outils/relances/commandes.js';

export const journal = { toasts: [], liens: [], fichiers: [], ecrits: 0, confirmations: [] };
export const horloge = { jour: '2026-10-12', heure: '09:00' };

const memoire = new Map();
globalThis.localStorage = {
  getItem: (c) => (memoire.has(c) ? memoire.get(c) : null),
  setItem: (c, v) => { journal.ecrits++; memoire.set(c, String(v)); },
  removeItem: (c) => memoire.delete(c),
  clear: () => memoire.clear(),
};
export const stocke = () => {
  const t = memoire.get('elvarin.relances');
  return t === undefined ? undefined : JSON.parse(t);
};

// Answers given to the browser's confirmation questions, in order (true by default).
export const reponses = [];
globalThis.window = {
  confirm(q) { journal.confirmations.push(q); return reponses.length ? reponses.shift() : true; },
};

globalThis.Elv = creerKit({
  toast: (msg, duree = 4200, bouton = null) => journal.toasts.push({ texte: typo(msg), duree, ...(bouton ? { bouton } : {}) }),
  aujourdhui: () => horloge.jour,
  maintenant: () => horloge.heure,
  horodatage: () => horloge.jour + '-' + horloge.heure.replace(':', ''),
  ouvrirLien: (url) => journal.liens.push(url),
  telecharger: (nom, contenu, type) => journal.fichiers.push({ nom, contenu, type }),
  choisirFichier: async () => null,
});

export const ecran = [];
const noter = (nom) => (...args) => ecran.push([nom, ...args]);
brancherEcran({
  rendre: noter('rendre'),
  rendreChange: noter('rendreChange'),
  animerTotal: noter('animerTotal'),
  rendreFiltre: noter('rendreFiltre'),
  ouvrirDevis: noter('ouvrirDevis'),
});

// A clean slate between tests: storage, records, clock.
export function remettre({ jour = '2026-10-12', heure = '09:00' } = {}) {
  memoire.clear();
  for (const k of Object.keys(journal)) journal[k] = Array.isArray(journal[k]) ? [] : 0;
  reponses.length = 0;
  horloge.jour = jour;
  horloge.heure = heure;
  ecran.length = 0;
}
