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

export function remplacerEtat(nouveau) {
  etat = nouveau;
  return etat;
}

// Display overlay, never stored: the animated total and the demo's typing and clock.
export const vue = { total: null, frappe: null, heure: null };

const estObjet = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A quote record at the least: an object with a text id.
export const estDevis = (d) => estObjet(d) && typeof d.id === 'string';

// A record that can become the tool state: a `devis` list holding only quotes.
export function estSauvegarde(r) {
  return estObjet(r) && Array.isArray(r.devis) && r.devis.every(estDevis);
}

const CHAMPS_TEXTE = ['numero', 'client', 'objet', 'dateEnvoi', 'email', 'tel'];

function texte(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  return '';
}

function reparerDevis(d) {
  for (const c of CHAMPS_TEXTE) if (c in d && typeof d[c] !== 'string') d[c] = texte(d[c]);
  d.relances = Array.isArray(d.relances) ? d.relances.filter(estObjet) : [];
  if ('reponse' in d && !estObjet(d.reponse)) delete d.reponse;
  if ('reporteJusqu' in d && typeof d.reporteJusqu !== 'string') delete d.reporteJusqu;
  return d;
}

// Brings a loaded or restored record to a shape every operation and panel can
// work on: settings completed by the defaults (unknown keys kept), lists that
// are lists, and nothing but records in them. Quotes that are not quote records
// are dropped here; a restore refuses them before it gets this far.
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

export function completer(r) {
  const reglages = { ...REGLAGES, ...(estObjet(r.reglages) ? r.reglages : {}) };
  const decalage = Number.isInteger(r.decalage) && r.decalage > 0 ? r.decalage : 0;
  return {
    ...r,
    exemple: r.exemple === true,
    reglages,
    decalage,
    derniereBoucle: typeof r.derniereBoucle === 'string' ? r.derniereBoucle : '',
    filtre: typeof r.filtre === 'string' ? r.filtre : 'cours',
    devis: idsUniques(r.devis.filter(estDevis).map(reparerDevis)),
    aValider: Array.isArray(r.aValider) ? r.aValider.filter((v) => estObjet(v) && typeof v.id === 'string') : [],
    journal: Array.isArray(r.journal) ? r.journal.filter(estObjet) : [],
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

export function sauver() {
  return enregistrer(CLE, etat);
}

export function jour() {
  return Elv.ajouterJours(Elv.aujourdhui(), etat.decalage || 0);
}

export function heure() {
  return vue.heure || Elv.maintenant();
}

export function devisPar(id) {
  return etat.devis.find((d) => d.id === id);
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

export function noter(type, phrase) {
  etat.journal.push({ jour: jour(), heure: heure(), type, texte: Elv.typo(phrase) });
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
  return texte(t).replace(
    /<\/?b>|&(?:[a-zA-Z][a-zA-Z0-9]{0,31}|#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6});|[&<>"']/g,
    (m) => (m.length > 1 ? m : Elv.esc(m)),
  );
}
