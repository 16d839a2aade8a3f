// The real kit's pieces gathered on `globalThis.Elv` for Node, with the page's
// outside effects (storage, toast, links, downloads) kept in memory so tests
// can look at them; and the tool's screen modules replaced by recorders,
// since drawing needs a document (the page tests draw for real in Chromium).
import { register } from 'node:module';
import * as texte from '../../outils/commun/texte.js';
import * as nombres from '../../outils/commun/nombres.js';
import * as dates from '../../outils/commun/dates.js';
import * as telephone from '../../outils/commun/telephone.js';
import { csv, colonne } from '../../outils/commun/csv.js';
import { liens } from '../../outils/commun/liens.js';
import { creerStock } from '../../outils/commun/stock.js';

register('./crochets.mjs', import.meta.url);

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

const toast = (msg, duree = 4200) => journal.toasts.push({ texte: texte.typo(msg), duree });

globalThis.Elv = {
  FILM: false,
  params: new URLSearchParams(),
  ...texte,
  ...nombres,
  ...dates,
  ...telephone,
  csv,
  colonne,
  liens,
  aujourdhui: () => horloge.jour,
  maintenant: () => horloge.heure,
  horodatage: () => horloge.jour + '-' + horloge.heure.replace(':', ''),
  stock: creerStock(false, toast),
  toast,
  ouvrirLien: (url) => journal.liens.push(url),
  telecharger: (nom, contenu, type) => journal.fichiers.push({ nom, contenu, type }),
  choisirFichier: async () => null,
};

// A clean slate between tests: storage, records, clock.
export function remettre({ jour = '2026-10-12', heure = '09:00' } = {}) {
  memoire.clear();
  for (const k of Object.keys(journal)) journal[k] = Array.isArray(journal[k]) ? [] : 0;
  reponses.length = 0;
  horloge.jour = jour;
  horloge.heure = heure;
  globalThis.__ecran.length = 0;
}

globalThis.__ecran = [];
export const ecran = globalThis.__ecran;
