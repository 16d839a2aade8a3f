// The tool state: one plain record, replaced whole only through remplacerEtat,
// changed in place by the named operations, and saved whole after every change.
import { etatExemple } from './exemple.js';
import { enregistrer, ecrireMaintenant, choisir, voir } from './registre.js';
import { remettreLiens } from './image.js';
import { verifierRecord, scalaireEnTexte, DECALAGE_MAX } from './schema.js';
import { indexeur } from './indexes.js';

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

export { DECALAGE_MAX };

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

// The quote's PDF, as the record names it: { nom } (the file itself is the host's).
export const aUnPdf = (d) => Boolean(d && d.pdf && typeof d.pdf === 'object' && typeof d.pdf.nom === 'string');

// Every action finds its quote by id: a file that repeats one (edited by hand, say)
// keeps it on the first quote and gives the others new ones, so no answer or
// follow-up lands on the wrong client.
function idsUniques(devis) {
  const vus = new Set();
  let pris = null;
  return devis.map((d) => {
    if (!vus.has(d.id)) {
      vus.add(d.id);
      return d;
    }
    pris ??= new Set(devis.map((x) => x.id));
    return { ...d, id: nouvelId(pris) };
  });
}

// The journal kept in the record: its last lines only, so that years of
// passes do not grow every save. The screen shows fewer still.
export const JOURNAL_GARDE = 500;

// A loaded or restored record brought to a shape every operation and panel can
// work on (the schema's check and repairs, then unique ids and the journal's
// last lines), as a new record; null when the schema refuses it. `souple`: a
// quote that is not one goes instead of refusing the whole record.
export function completer(r, { souple = false } = {}) {
  const v = verifierRecord(r, { souple });
  if (!v.ok) return null;
  const s = v.record;
  s.devis = idsUniques(s.devis);
  s.journal = s.journal.slice(-JOURNAL_GARDE);
  return s;
}

// The storage's record through completer, or null. The storage keeps no copy
// elsewhere to fall back on: its quotes that still read are kept.
export const lireStockage = () => completer(Elv.stock.lire(CLE, null), { souple: true });

// What the start takes: the newer of the storage's record and `fichier` (the
// host's file, already through completer), else the example; else the empty
// state with `vide`, when a user's record was there and could not be read.
export function charger(fichier = null, { vide = false } = {}) {
  const local = lireStockage();
  for (const r of [local, fichier]) if (r) voir(r);
  const pris = choisir(local, fichier, Boolean);
  if (pris) return remplacerEtat(pris);
  return remplacerEtat(vide ? etatVide() : etatExemple(Elv.aujourdhui()));
}

// A write asked for and not yet done: the typing in a message, written once
// the user pauses, so that no keystroke waits for a whole save.
export const PAUSE_FRAPPE = 400;
let enAttente = 0;

// The record is written after the next frame (registre.js), so that a click
// shows its change first.
export function sauver() {
  if (enAttente) clearTimeout(enAttente);
  enAttente = 0;
  // What the day simulator does stays in its copy.
  if (!reel) enregistrer(CLE, etat);
}

export function sauverBientot(delai = PAUSE_FRAPPE) {
  if (enAttente) clearTimeout(enAttente);
  enAttente = setTimeout(sauver, delai);
}

export const aEcrire = () => enAttente !== 0;

// Saves what was typed now (the field left, the window about to close), to be
// written after the frame like any save.
export function ecrireEnAttente() {
  if (enAttente) sauver();
}

// Writes everything pending before the page may go (hidden, or unloaded).
export function toutEcrire() {
  remettreLiens();
  ecrireEnAttente();
  ecrireMaintenant(true);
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

const devisParId = indexeur(() => etat.devis);
const itemsParId = indexeur(() => etat.aValider);
const itemsParDevis = indexeur(() => etat.aValider, (it) => it.devisId);

// Takes these items out of the list, in place, the indexes following: found
// through an index, they cost no walk of the list.
export function retirerItems(enleves) {
  const l = etat.aValider;
  const index = [itemsParId, itemsParDevis];
  for (const it of enleves) {
    const i = l.indexOf(it);
    if (i === -1) continue;
    for (const x of index) x.retirer(it, i);
    l.splice(i, 1);
  }
}

// The items of a quote, in list order.
export function itemsDe(devisId) {
  return itemsParDevis.tous(devisId);
}

export function devisPar(id) {
  return devisParId.premier(id);
}

// The first item with that id, or the first open one.
export function itemPar(id) {
  return itemsParId.premier(id);
}

export function ouvertPar(id) {
  return itemsParId.tous(id).find((it) => !it.fait);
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
