// The tool state: one plain record, replaced whole only through remplacerEtat,
// changed in place by the named operations, and saved whole after every change.
import { etatExemple } from './exemple.js';
import { enregistrer, choisir, voir } from './registre.js';

export { etatExemple };

export const CLE = 'relances';

// Order matters: channel buttons and the form's choices follow it.
export const CANAUX = { email: 'e-mail', whatsapp: 'WhatsApp', sms: 'SMS' };

export const LIBELLES_REPONSE = { accepte: 'accepté', refuse: 'refusé', rappeler: 'à rappeler' };

// Status labels, as the quote list shows them and the CSV export writes them.
export const LIBELLES_STATUT = {
  attente: 'En attente',
  accepte: 'Accepté',
  refuse: 'Refusé',
  rappeler: 'À rappeler',
  classe: 'Classé sans suite',
};

const REGLAGES = { signature: '', r1: 5, r2: 12, arret: 20 };

export const DECALAGE_MAX = 3650;

export function etatVide() {
  return {
    version: 1,
    exemple: false,
    reglages: { ...REGLAGES },
    decalage: 0,
    derniereBoucle: '',
    filtre: 'cours',
    devis: [],
    aValider: [],
    journal: [],
  };
}

// The live state. Importers see every replacement through the live binding.
export let etat = etatVide();

// The day simulator works on a copy of the record: the record itself waits
// here, untouched and never written over by the copy, and comes back as it was.
let reel = null;

export function remplacerEtat(nouveau) {
  etat = nouveau;
  return etat;
}

// Display overlay, never stored: the animated total and the demo's typing and clock.
export const vue = { total: null, frappe: null, heure: null };

const estObjet = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A quote record at the least: an object with a text id.
export const estDevis = (d) => estObjet(d) && typeof d.id === 'string';

// What names a quote to the user and to the client: a file that holds anything
// but text there (a list, a number) is not one the tool wrote, and guessing a
// text for it could put a wrong name in a message.
const TEXTES_REQUIS = ['client', 'objet', 'numero'];
const textesSurs = (d) => TEXTES_REQUIS.every((c) => !(c in d) || typeof d[c] === 'string');

// The quote's PDF, as the record names it: { nom } (the file itself is the host's).
export const aUnPdf = (d) => Boolean(d && d.pdf && typeof d.pdf === 'object' && typeof d.pdf.nom === 'string');

// A record that can become the tool state: a `devis` list holding only quotes.
export function estSauvegarde(r) {
  return estObjet(r) && Array.isArray(r.devis) && r.devis.every((d) => estDevis(d) && textesSurs(d));
}

const CHAMPS_TEXTE = ['numero', 'client', 'objet', 'dateEnvoi', 'email', 'tel'];

// Numbers and booleans keep their reading; objects and the like become empty,
// where the kit's texte() would write "[object Object]".
function scalaireEnTexte(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  return '';
}

function reparerDevis(d) {
  for (const c of CHAMPS_TEXTE) if (c in d && typeof d[c] !== 'string') d[c] = scalaireEnTexte(d[c]);
  d.relances = Array.isArray(d.relances) ? d.relances.filter(estObjet) : [];
  if ('reponse' in d && !estObjet(d.reponse)) delete d.reponse;
  if ('reporteJusqu' in d && typeof d.reporteJusqu !== 'string') delete d.reporteJusqu;
  return d;
}

// Every action finds its quote by id: a file that repeats one (edited by hand, say)
// keeps it on the first quote and gives the others new ones, so no answer or
// follow-up lands on the wrong client.
function idsUniques(devis) {
  const pris = new Set(devis.map((d) => d.id));
  const vus = new Set();
  return devis.map((d) => {
    if (!vus.has(d.id)) {
      vus.add(d.id);
      return d;
    }
    return { ...d, id: nouvelId(pris) };
  });
}

// The journal kept in the record: its last lines only, so that years of
// passes do not grow every save. The screen shows fewer still.
export const JOURNAL_GARDE = 500;

// Brings a loaded or restored record to a shape every operation and panel can
// work on: settings completed by the defaults (unknown keys kept), lists that
// are lists, and nothing but records in them. Quotes that are not quote records
// are dropped here; a restore refuses them before it gets this far.
export function completer(r) {
  const reglages = { ...REGLAGES, ...(estObjet(r.reglages) ? r.reglages : {}) };
  // Ten years either way at most: beyond, the tool's day is no calendar day.
  const decalage = Number.isInteger(r.decalage) && r.decalage > 0 && r.decalage <= DECALAGE_MAX ? r.decalage : 0;
  return {
    ...r,
    exemple: r.exemple === true,
    reglages,
    decalage,
    derniereBoucle: typeof r.derniereBoucle === 'string' ? r.derniereBoucle : '',
    filtre: typeof r.filtre === 'string' ? r.filtre : 'cours',
    devis: idsUniques(r.devis.filter(estDevis).map(reparerDevis)),
    aValider: Array.isArray(r.aValider) ? r.aValider.filter((v) => estObjet(v) && typeof v.id === 'string') : [],
    journal: Array.isArray(r.journal) ? r.journal.filter(estObjet).slice(-JOURNAL_GARDE) : [],
  };
}

const utilisable = (r) => estObjet(r) && Array.isArray(r.devis);

// `fichier`: the record of the host's file, when there is one.
export function charger(fichier = null) {
  const lu = Elv.stock.lire(CLE, null);
  for (const r of [lu, fichier]) if (utilisable(r)) voir(r);
  const pris = choisir(lu, fichier, utilisable);
  return remplacerEtat(pris ? completer(pris) : etatExemple(Elv.aujourdhui()));
}

// A write asked for and not yet done: the typing in a message, written once
// the user pauses, so that no keystroke waits for a whole save.
export const PAUSE_FRAPPE = 400;
let enAttente = 0;

export function sauver() {
  if (enAttente) clearTimeout(enAttente);
  enAttente = 0;
  // What the day simulator does stays in its copy.
  if (reel) return true;
  return enregistrer(CLE, etat);
}

export function sauverBientot(delai = PAUSE_FRAPPE) {
  if (enAttente) clearTimeout(enAttente);
  enAttente = setTimeout(sauver, delai);
}

export const aEcrire = () => enAttente !== 0;

// Writes what is pending at once (the field left, the page hidden, the window
// about to close); gives whether the record is stored.
export function ecrireEnAttente() {
  return enAttente ? sauver() : true;
}

export const enSimulation = () => reel !== null;

export function commencerSimulation() {
  if (reel) return;
  // What was typed before belongs to the record: written now, not into the copy.
  ecrireEnAttente();
  reel = etat;
  etat = structuredClone(etat);
}

// Gives whether a simulation was dropped.
export function finirSimulation() {
  if (!reel) return false;
  if (enAttente) clearTimeout(enAttente);
  enAttente = 0;
  etat = reel;
  reel = null;
  return true;
}

// A record that replaces the record itself (another window's): during a
// simulation it waits in the record's place, and the copy stays on screen.
export function remplacerReel(nouveau) {
  if (reel) reel = nouveau;
  else etat = nouveau;
  return nouveau;
}

// Runs `f` on the record itself, also during a simulation (the exports: no
// simulated day ever leaves in a file).
export function surLeReel(f) {
  if (!reel) return f();
  const copie = etat;
  etat = reel;
  try {
    return f();
  } finally {
    etat = copie;
  }
}

export function jour() {
  return Elv.ajouterJours(Elv.aujourdhui(), etat.decalage || 0);
}

export function heure() {
  return vue.heure || Elv.maintenant();
}

// Quotes and items found by id through an index kept beside the state. The
// lists change only by appending or by being replaced (filter), so an index
// built on the same list with the same length is current; a hit is checked
// against its place all the same, and anything else rebuilds it.
function indexeur(liste) {
  let source = null;
  let taille = -1;
  let places = new Map();
  const construire = (l) => {
    places = new Map();
    for (let i = 0; i < l.length; i++) {
      const x = l[i];
      if (!x) continue;
      const p = places.get(x.id);
      if (p === undefined) places.set(x.id, [i]);
      else p.push(i);
    }
    source = l;
    taille = l.length;
  };
  // Every element with that id, in list order.
  return (id) => {
    const l = liste();
    if (l !== source || l.length !== taille) construire(l);
    let p = places.get(id);
    if (p && p.some((i) => !l[i] || l[i].id !== id)) {
      construire(l);
      p = places.get(id);
    }
    return p ? p.map((i) => l[i]) : [];
  };
}

const devisParId = indexeur(() => etat.devis);
const itemsParId = indexeur(() => etat.aValider);

export function devisPar(id) {
  return devisParId(id)[0];
}

// The first item with that id, or the first open one.
export function itemPar(id) {
  return itemsParId(id)[0];
}

export function ouvertPar(id) {
  return itemsParId(id).find((it) => !it.fait);
}

// An amount held as text (a restored file) counts by its plain decimal reading.
export function montantDe(d) {
  const m = d.montant;
  if (typeof m === 'number') return Number.isFinite(m) ? m : 0;
  if (typeof m === 'string' && /^\s*[-+]?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?\s*$/.test(m)) {
    const n = Number(m);
    return Number.isFinite(n) ? n : 0;
  }
  return 0;
}

export function totalAttente() {
  let total = 0;
  for (const d of etat.devis) if (d.statut === 'attente') total += montantDe(d);
  return total;
}


export function ajouterAuJournal(entree) {
  etat.journal.push(entree);
  const trop = etat.journal.length - JOURNAL_GARDE;
  if (trop > 0) etat.journal.splice(0, trop);
}

export function noter(type, phrase) {
  ajouterAuJournal({ jour: jour(), heure: heure(), type, texte: Elv.typo(phrase) });
}

// A fresh quote id: the kit's ids are not unique on their own (four random
// digits within one millisecond), so one already taken is drawn again.
// `pris` (from idsPris) also holds ids reserved by the caller that are not in
// the state yet, so a whole import draws against one set.
export function idsPris() {
  return new Set(etat.devis.map((d) => d.id));
}

export function nouvelId(pris = idsPris()) {
  let id;
  do id = Elv.id('d');
  while (pris.has(id));
  pris.add(id);
  return id;
}

// A journal line's text as markup. The pass's own lines are markup with a bold
// heading, but restored files may hold any text under the same flag: only
// <b>, </b> and character references survive, everything else is escaped.
export function htmlJournal(entree) {
  const t = entree && entree.texte;
  if (!(entree && entree.html === true)) return Elv.esc(t);
  return scalaireEnTexte(t).replace(
    /<\/?b>|&(?:[a-zA-Z][a-zA-Z0-9]{0,31}|#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6});|[&<>"']/g,
    (m) => (m.length > 1 ? m : Elv.esc(m)),
  );
}
