// The record's shape, field by field: what the tool writes in each field, and
// what a record read from elsewhere (a backup, the host's file, the storage, a
// dated copy) gets when it holds something else there. One check for all of
// them, made before anything changes, so that no value the tool did not write
// (an object where a text goes, a value nested past any use) reaches the pass,
// the screen, the CSV export or the next save.
//
// Each record kind is a table of its fields. A rule says which values are
// accepted (`type`, or `objet` / `liste` with the kind of their contents) and
// what happens to any other value (`sinon`): the record is refused whole
// (REFUSER), the key goes (RETIRER), the element goes from its list (ECARTER),
// or a function gives the repaired value. `defaut` fills a missing key.
// Keys the table does not know are kept when harmless (see inoffensif), so
// that fields added later pass through until they get rules of their own.

export const REFUSER = 'refuser';
export const RETIRER = 'retirer';
export const ECARTER = 'ecarter';

export const REVISION_MAX = Number.MAX_SAFE_INTEGER;
export const DECALAGE_MAX = 3650;
// Deeper than any field the tool writes, far below what JSON.stringify survives.
export const PROFONDEUR_MAX = 16;

const estObjet = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const texte = (v) => typeof v === 'string';
const nombre = (v) => typeof v === 'number' && Number.isFinite(v);
const entier = (v) => Number.isSafeInteger(v);
const booleen = (v) => typeof v === 'boolean';
// The revision the host compares: a whole number both sides read exactly.
export const estRevision = (v) => Number.isSafeInteger(v) && v >= 0 && v <= REVISION_MAX;
// Ten years either way at most: beyond, the tool's day is no calendar day.
const decalageSur = (v) => Number.isInteger(v) && v > 0 && v <= DECALAGE_MAX;
const delai = (v) => Number.isSafeInteger(v) && v > 0;
const montant = (v) => nombre(v) || texte(v);
// A step's wordings ({ sujet, email, court } of texts) and a step's channel.
const modeles = (v) => estObjet(v) && Object.values(v).every((pas) => estObjet(pas) && Object.values(pas).every(texte));
const canaux = (v) => estObjet(v) && Object.values(v).every((c) => c === null || texte(c));
const colonnesImport = (v) => estObjet(v) && Object.values(v).every((l) => Array.isArray(l) && l.every(texte));
const pieceJointe = (v) => v === null || (estObjet(v) && texte(v.nom));

// Numbers and booleans keep their reading; objects and the like become empty,
// where a text conversion would write "[object Object]" or throw.
export function scalaireEnTexte(v) {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' || typeof v === 'boolean') return String(v);
  return '';
}

const vaut = (v) => () => v;

export const SCHEMA = {
  etat: {
    revision: { type: estRevision, sinon: REFUSER },
    version: { type: nombre, sinon: vaut(1), defaut: 1 },
    exemple: { type: booleen, sinon: vaut(false), defaut: false },
    reglages: { objet: 'reglages', sinon: vaut({}), defaut: {} },
    decalage: { type: decalageSur, sinon: vaut(0), defaut: 0 },
    derniereBoucle: { type: texte, sinon: vaut(''), defaut: '' },
    derniereBoucleHeure: { type: texte, sinon: RETIRER },
    filtre: { type: texte, sinon: vaut('cours'), defaut: 'cours' },
    devis: { liste: 'devis', sinon: REFUSER, requis: true },
    aValider: { liste: 'item', sinon: vaut([]), defaut: [] },
    journal: { liste: 'ligne', sinon: vaut([]), defaut: [] },
  },
  reglages: {
    signature: { type: texte, sinon: vaut(''), defaut: '' },
    r1: { type: delai, sinon: vaut(5), defaut: 5 },
    r2: { type: delai, sinon: vaut(12), defaut: 12 },
    arret: { type: delai, sinon: vaut(20), defaut: 20 },
    modeles: { type: modeles, sinon: RETIRER },
    canaux: { type: canaux, sinon: RETIRER },
    // The import's columns chosen by the user, by set of headers.
    colonnesImport: { type: colonnesImport, sinon: RETIRER },
  },
  // What names a quote or counts in it is never guessed: a wrong name or amount
  // could reach a client. What only helps the tool along is repaired.
  devis: {
    id: { type: texte, sinon: REFUSER, requis: true },
    numero: { type: texte, sinon: REFUSER },
    client: { type: texte, sinon: REFUSER },
    objet: { type: texte, sinon: REFUSER },
    montant: { type: montant, sinon: REFUSER },
    dateEnvoi: { type: texte, sinon: scalaireEnTexte },
    email: { type: texte, sinon: scalaireEnTexte },
    tel: { type: texte, sinon: scalaireEnTexte },
    canal: { type: texte, sinon: RETIRER },
    statut: { type: texte, sinon: REFUSER },
    relances: { liste: 'relance', sinon: vaut([]), defaut: [] },
    reponse: { objet: 'reponse', sinon: RETIRER },
    reporteJusqu: { type: texte, sinon: RETIRER },
    salutation: { type: texte, sinon: RETIRER },
    premiereProposee: { type: texte, sinon: RETIRER },
    pdf: { type: pieceJointe, sinon: RETIRER },
  },
  relance: {
    n: { type: entier, sinon: ECARTER },
    jour: { type: texte, sinon: ECARTER },
    heure: { type: texte, sinon: ECARTER },
    canal: { type: texte, sinon: ECARTER },
    texte: { type: texte, sinon: RETIRER },
  },
  reponse: {
    jour: { type: texte, sinon: ECARTER },
    type: { type: texte, sinon: RETIRER },
    note: { type: texte, sinon: RETIRER },
    rappel: { type: texte, sinon: RETIRER },
    appele: { type: texte, sinon: RETIRER },
  },
  // Items are made again by the next pass: a doubtful one goes.
  item: {
    id: { type: texte, sinon: ECARTER, requis: true },
    type: { type: (v) => v === 'relance' || v === 'classer' || v === 'rappel', sinon: ECARTER },
    devisId: { type: texte, sinon: ECARTER },
    n: { type: entier, sinon: ECARTER },
    texte: { type: texte, sinon: RETIRER },
    canal: { type: texte, sinon: RETIRER },
    jour: { type: texte, sinon: ECARTER },
    j: { type: nombre, sinon: ECARTER },
    fait: { objet: 'fait', sinon: ECARTER },
    modifie: { type: booleen, sinon: RETIRER },
    avis: { type: texte, sinon: RETIRER },
  },
  fait: {
    jour: { type: texte, sinon: ECARTER },
    heure: { type: texte, sinon: ECARTER },
    action: { type: texte, sinon: ECARTER },
    canal: { type: texte, sinon: ECARTER },
  },
  ligne: {
    jour: { type: texte, sinon: ECARTER },
    heure: { type: texte, sinon: ECARTER },
    type: { type: texte, sinon: ECARTER },
    texte: { type: texte, sinon: ECARTER },
    html: { type: booleen, sinon: RETIRER },
  },
};

// A value kept under a key the tool does not know: plain data no deeper than
// PROFONDEUR_MAX, looked at without recursion past that depth.
export function inoffensif(v, profondeur = 0) {
  if (v === null || typeof v !== 'object') return typeof v !== 'function';
  if (profondeur >= PROFONDEUR_MAX) return false;
  if (Array.isArray(v)) return v.every((x) => inoffensif(x, profondeur + 1));
  return Object.keys(v).every((k) => k !== '__proto__' && inoffensif(v[k], profondeur + 1));
}

class Refus extends Error {}
const ecarte = Symbol('écarté');

// Each table as a list of its fields with the name a refusal gives, made
// once: the check runs for every quote and item of a record, and naming each
// field anew made 16 texts a quote.
const CHAMPS = {};
for (const [genre, table] of Object.entries(SCHEMA)) {
  CHAMPS[genre] = Object.entries(table).map(([cle, regle]) => ({ cle, regle, ou: genre + '.' + cle }));
}

// Whether `r` of kind `genre` passes as it is: every field it has accepted by
// its rule, none missing that would be filled, no key the table does not know.
function telQuel(r, genre) {
  const champs = CHAMPS[genre];
  let connus = 0;
  for (let i = 0; i < champs.length; i++) {
    const { cle, regle } = champs[i];
    if (!Object.hasOwn(r, cle)) {
      if (regle.requis || regle.defaut !== undefined) return false;
      continue;
    }
    connus++;
    if (!accepte(r[cle], regle)) return false;
  }
  return Object.keys(r).length === connus;
}

function accepte(v, regle) {
  if (regle.type) return regle.type(v);
  if (regle.objet) return estObjet(v) && telQuel(v, regle.objet);
  if (!Array.isArray(v)) return false;
  for (let i = 0; i < v.length; i++) if (!(estObjet(v[i]) && telQuel(v[i], regle.liste))) return false;
  return true;
}

// One record of kind `genre`: itself when it passes as it is (a record just
// read is the caller's own, and copying every quote that passes was most of
// the check: 20,000 quotes at start took 105 ms, now 25), else a new object,
// or `ecarte` when one of its fields says the element goes. Throws Refus for a
// field that refuses the whole record.
function verifierObjet(r, genre) {
  if (telQuel(r, genre)) return r;
  const table = SCHEMA[genre];
  const sortie = {};
  for (const { cle, regle, ou } of CHAMPS[genre]) {
    if (!Object.hasOwn(r, cle)) {
      if (regle.requis) {
        if (regle.sinon === REFUSER) throw new Refus(ou);
        return ecarte;
      }
      if ('defaut' in regle) sortie[cle] = complet(regle, structuredClone(regle.defaut));
      continue;
    }
    const v = verifierValeur(r[cle], regle, ou);
    if (v === ecarte) {
      if (regle.sinon === ECARTER) return ecarte;
      const repare = reparer(regle, r[cle], ou);
      if (repare !== RETIRER) sortie[cle] = complet(regle, repare);
      continue;
    }
    sortie[cle] = v;
  }
  for (const cle of Object.keys(r)) {
    if (Object.hasOwn(table, cle) || cle === '__proto__') continue;
    if (inoffensif(r[cle], 1)) sortie[cle] = r[cle];
  }
  return sortie;
}

// A record put in by default or repair gets its own defaults too.
function complet(regle, v) {
  return regle.objet ? verifierObjet(v, regle.objet) : v;
}

// The value as accepted by its rule, or `ecarte` when it is not.
function verifierValeur(v, regle, ou) {
  if (regle.type) return regle.type(v) ? v : ecarte;
  if (regle.objet) return estObjet(v) ? verifierObjet(v, regle.objet) : ecarte;
  if (!Array.isArray(v)) return ecarte;
  const liste = [];
  for (const x of v) {
    // A quote refuses its record; an element of any other list simply goes.
    const e = estObjet(x) ? verifierObjet(x, regle.liste) : ecarte;
    if (e !== ecarte) liste.push(e);
    else if (regle.liste === 'devis') throw new Refus(ou);
  }
  return liste;
}

function reparer(regle, v, ou) {
  if (regle.sinon === REFUSER) throw new Refus(ou);
  if (regle.sinon === RETIRER) return RETIRER;
  return regle.sinon(v);
}

// A quote checked alone: its checked copy, or `ecarte` when it does not pass.
function devisSain(d) {
  try {
    return estObjet(d) ? verifierObjet(d, 'devis') : ecarte;
  } catch {
    return ecarte;
  }
}

// A record read from elsewhere, checked whole: { ok: true, record } with a new
// record of the tool's own shape, or
// { ok: false, champ } naming the first field that refused it. `souple`: the
// quotes that do not pass go, and the rest is checked as usual. Never throws.
// The value given is never changed here, but the parts of it that pass as they
// are go into the record as they are: give a value the tool may keep.
export function verifierRecord(r, { souple = false } = {}) {
  try {
    if (!estObjet(r)) return { ok: false, champ: 'etat' };
    // Each quote is checked once: the rest of the record around no quote, then
    // the quotes that passed put in.
    const devis = souple && Array.isArray(r.devis) ? r.devis.map(devisSain).filter((d) => d !== ecarte) : null;
    const record = verifierObjet(devis ? { ...r, devis: [] } : r, 'etat');
    if (record === ecarte) return { ok: false, champ: 'etat' };
    if (devis) record.devis = devis;
    return { ok: true, record: record === r ? { ...r } : record };
  } catch (e) {
    return { ok: false, champ: e instanceof Refus ? e.message : 'etat' };
  }
}
