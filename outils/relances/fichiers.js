// Data in and out: CSV import and export, the JSON backup and its restore,
// and the replacements of the whole state. Nothing here saves, asks or
// downloads: the commands (commandes.js) do, around these.
import {
  etat, remplacerEtat, etatVide, completer, noter, idsPris, nouvelId, jour,
  LIBELLES_STATUT, CANAUX,
} from './etat.js';
import { rediger, canalDe, formuleLue } from './redaction.js';
import { SIGNATURE_EXEMPLE, devisSaisis } from './exemple.js';
import { boucle } from './boucle.js';
import { apresAujourdhui, verifierContacts, motifMontant, extrait } from './actions.js';
import {
  ALIAS, correspondanceAuto, indexEntete, colonnesParChamp, horsDevis,
} from './colonnes.js';

// The aliases live with the column matching; kept here for this module's readers.
export { ALIAS };

// What one import takes: beyond these the file is refused whole, before
// anything changes (a bigger file is split, a huge cell is not a quote).
export const LIGNES_MAX = 20000;
export const CELLULE_MAX = 10000;

const nombre = (n) => Elv.nombre(n);
const TROP_DE_LIGNES = (n) => `Fichier trop long : ${nombre(LIGNES_MAX)} lignes au plus par import (celui-ci en a `
  + `${nombre(n)}). Découpez-le en plusieurs fichiers. Rien n'a été importé.`;
const CELLULE_TROP_LONGUE = (N) => `Ligne ${N} : une cellule dépasse ${nombre(CELLULE_MAX)} caractères. Rien n'a été importé.`;

// Rows read between two breaths of a long import.
const TRANCHE = 500;

// Status and channel as the export writes them (labels) or as codes, folded.
const plie = (v) => Elv.normaliser(v);
const parNom = (table) => {
  let m = null;
  // Made at first use: the kit is not there yet when this module loads.
  return (v) => {
    m ??= new Map(Object.entries(table).flatMap(([code, libelle]) => [[plie(libelle), code], [code, code]]));
    return m.get(plie(v));
  };
};
// Other programs' statuses, folded: a signed quote is accepted, a lost one
// refused, a sent one waits; a draft was never sent and is not imported.
export const BROUILLON = 'brouillon';
const STATUTS_AUTRES = { signe: 'accepte', perdu: 'refuse', envoye: 'attente', brouillon: BROUILLON };
const statutLu = parNom(LIBELLES_STATUT);
const statutDe = (v) => statutLu(v) ?? STATUTS_AUTRES[plie(v)];
const canalDeNom = parNom(CANAUX);

// One sent follow-up as the export writes it: "07/10/2026 08:40 WhatsApp".
const ENVOI = /^(\S+)(?:\s+(\d{1,2}:\d{2}))?(?:\s+(.+))?$/;

const CONTACT = {
  emailIncorrect: (r) => 'adresse e-mail incorrecte « ' + extrait(r.email) + ' »',
  numeroIncorrect: (r) => 'numéro de téléphone incorrect « ' + extrait(r.tel) + ' »',
  email: () => 'relance par e-mail sans adresse e-mail',
  numero: (r) => 'relance par ' + CANAUX[r.canal] + ' sans numéro de téléphone',
};

// The follow-ups sent, from their cell, or a refusal text.
function lireEnvois(cellule, dateEnvoi, J) {
  const envois = [];
  const morceaux = cellule.split(',').map((m) => m.trim()).filter(Boolean);
  for (const m of morceaux) {
    const r = ENVOI.exec(m);
    const jourEnvoi = r && Elv.lireDate(r[1]);
    const canal = r && (r[3] === undefined ? '' : canalDeNom(r[3]));
    if (!jourEnvoi || canal === undefined || Elv.ecartJours(dateEnvoi, jourEnvoi) < 0 || apresAujourdhui(jourEnvoi, J)) {
      return { erreur: 'relance illisible « ' + extrait(m) + ' » (attendu 07/10/2026 08:40 e-mail)' };
    }
    const envoi = { n: envois.length + 1, jour: jourEnvoi, heure: r[2] ? r[2].padStart(5, '0') : '' };
    if (canal) envoi.canal = canal;
    envois.push(envoi);
  }
  return { envois };
}

// One row into a quote candidate, or the reason it is refused (the text after
// "ligne N "). `porte(champ)`: whether the file has a column for that field.
// The candidate holds only what the file says: on an update the quote keeps
// the rest (appliquerImport).
function lireRangee(val, porte, J) {
  const client = val('client');
  // Blanks only (kept by the export's apostrophe, say) are no name either.
  if (!client.trim()) return { erreur: 'sans client' };
  const ecrit = val('montant');
  const lu = Elv.lireMontant(ecrit);
  if (!lu.ok) {
    if (lu.raison === 'illisible') return { erreur: 'montant illisible' };
    if (lu.raison === 'negatif') return { erreur: 'montant négatif' };
    return { erreur: motifMontant(lu.raison, ecrit) };
  }
  const dateEnvoi = Elv.lireDate(val('dateEnvoi'));
  if (!dateEnvoi) return { erreur: 'date illisible (attendu 02/10/2026)' };
  if (apresAujourdhui(dateEnvoi, J)) return { erreur: "date d'envoi après aujourd'hui" };

  const champs = { client, montant: lu.montant, dateEnvoi };
  for (const c of ['numero', 'email', 'tel']) if (porte(c)) champs[c] = val(c);
  if (porte('objet')) champs.objet = val('objet') || 'Devis';
  if (porte('salutation')) {
    const salutation = formuleLue(val('salutation'), client);
    if (salutation) champs.salutation = salutation;
  }
  if (val('canal')) {
    const canal = canalDeNom(val('canal'));
    if (!canal) return { erreur: 'canal inconnu « ' + extrait(val('canal')) + ' » (attendu e-mail, WhatsApp ou SMS)' };
    champs.canal = canal;
  }
  const contacts = verifierContacts({ email: val('email'), tel: val('tel'), canal: champs.canal ?? (val('email') ? 'email' : 'whatsapp') });
  if (!contacts.ok) return { erreur: CONTACT[contacts.raison]({ email: val('email'), tel: val('tel'), canal: champs.canal }) };

  const candidat = { champs };
  if (val('statut')) {
    const statut = statutDe(val('statut'));
    if (!statut) {
      return { erreur: 'statut inconnu « ' + extrait(val('statut')) + ' » (attendu En attente, Accepté, Refusé, À rappeler ou Classé sans suite)' };
    }
    candidat.statut = statut;
    if (statut !== 'attente' && val('reponse')) {
      const jourReponse = Elv.lireDate(val('reponse'));
      if (!jourReponse || apresAujourdhui(jourReponse, J)) return { erreur: 'date de réponse illisible (attendu 02/10/2026)' };
      candidat.reponse = { jour: jourReponse };
    }
  }
  if (porte('relances')) {
    const { envois, erreur } = lireEnvois(val('relances'), dateEnvoi, J);
    if (erreur) return { erreur };
    candidat.relances = envois;
  }
  return { candidat };
}

// Rows shown before an import, as read.
export const APERCU_LIGNES = 5;

// Rows already split into cells (`lignes`; `rangs`, each one's row in the
// file) into quote candidates and refusal texts, in row order, or the whole
// file refused (`refus`). The header is the first row that names fields
// (rows above it are titles); `champs` (or a function of the headers giving
// it), when it fits these headers, says each column's field, otherwise the
// headers do. Rows that are no quote (a
// total, the header again, blank rows) are passed over and counted in
// `ignorees`, drafts in `brouillons`. `total`: the file's row count when only
// its first rows were read. Also gives what the preview shows: `entetes`,
// `champs`, `apercu` ({ rang, cellules }). Nothing here touches the state. A
// generator: it yields the share of the reading done, so that a long import
// can let the screen breathe (epuiser runs it at once).
export function* lireLignesParTranches(lignes, rangs, J = jour(), { champs: choisis, total = 0 } = {}) {
  const lus = [];
  const erreurs = [];
  const h = indexEntete(lignes);
  const entetes = lignes.length ? lignes[h].map((c) => String(c ?? '')) : [];
  const voulus = typeof choisis === 'function' ? choisis(entetes) : choisis;
  const champs = Array.isArray(voulus) && voulus.length === entetes.length ? voulus : correspondanceAuto(entetes);
  const vide = { lus, erreurs, ignorees: 0, brouillons: 0, entetes, champs, apercu: [] };
  const premier = h + 1;
  const dernierRang = rangs.at(-1) ?? 0;
  const nombreLignes = Math.max(lignes.length - premier, total > dernierRang ? total - (rangs[h] ?? 0) : 0);
  if (nombreLignes > LIGNES_MAX) return { ...vide, refus: TROP_DE_LIGNES(nombreLignes) };
  const colonnes = colonnesParChamp(entetes, champs);
  const porte = (champ) => Object.hasOwn(colonnes, champ);
  const apercu = [];
  // Blank rows were dropped by the reading: the gaps in the row numbers.
  let ignorees = lignes.length > premier ? rangs.at(-1) - rangs[h] - (lignes.length - premier) : 0;
  let brouillons = 0;
  yield 0.2;
  for (let i = premier; i < lignes.length; i++) {
    const cellules = lignes[i];
    const N = rangs[i];
    for (const c of cellules) if (String(c).length > CELLULE_MAX) return { ...vide, refus: CELLULE_TROP_LONGUE(N) };
    if (apercu.length < APERCU_LIGNES) apercu.push({ rang: N, cellules: cellules.map((c) => String(c ?? '')) });
    if (horsDevis(cellules, entetes)) {
      ignorees++;
      continue;
    }
    // Cells come trimmed, or exactly as this tool's export protected them.
    const val = (champ) => {
      for (const k of colonnes[champ] ?? []) {
        const v = k < cellules.length ? Elv.csv.valeurCellule(String(cellules[k] ?? '')) : '';
        if (v !== '') return v;
      }
      return '';
    };
    if (porte('statut') && statutDe(val('statut')) === BROUILLON) {
      brouillons++;
      continue;
    }
    const { candidat, erreur } = lireRangee(val, porte, J);
    if (erreur) erreurs.push('ligne ' + N + ' ' + erreur);
    else lus.push({ ligne: N, ...candidat });
    if ((i - premier) % TRANCHE === TRANCHE - 1) yield 0.2 + (0.6 * (i - premier)) / (lignes.length - premier);
  }
  return { lus, erreurs, ignorees, brouillons, entetes, champs, apercu };
}

// A pasted or decoded text made rows ({ lignes, rangs }), or refused whole
// ({ refus }). A text that plainly holds more rows than an import takes is
// refused from its line ends alone, before the rows are split.
export function tableDuTexte(texte) {
  const t = String(texte ?? '');
  if (!t.includes('"')) {
    const pleines = t.split(/\r\n|\r|\n/).reduce((n, l) => n + (/[^\s;,]/.test(l) ? 1 : 0), 0);
    if (pleines - 1 > LIGNES_MAX) return { refus: TROP_DE_LIGNES(pleines - 1) };
  }
  // A quoted cell left open has swallowed an unknown number of rows: the whole text is refused.
  const { lignes, rangs, guillemet } = Elv.csv.analyser(t);
  if (guillemet) {
    return {
      refus: 'Guillemet non refermé à la ligne ' + guillemet + ' : aucun devis importé. '
        + 'Corrigez cette ligne (ou doublez le guillemet) puis recommencez.',
    };
  }
  return { lignes, rangs };
}

// A table (tableDuTexte, or a spreadsheet's sheet) into quote candidates.
export function* lireTableParTranches(table, J = jour(), choix = {}) {
  if (table.refus) return { lus: [], erreurs: [], ignorees: 0, brouillons: 0, entetes: [], champs: [], apercu: [], refus: table.refus };
  return yield* lireLignesParTranches(table.lignes, table.rangs, J, { total: table.total, ...choix });
}

// A CSV text into quote candidates.
export const lireCSVParTranches = (texte, J = jour(), choix = {}) => lireTableParTranches(tableDuTexte(texte), J, choix);

// Runs a stepped task to its end at once and gives its result.
export function epuiser(etapes) {
  for (;;) {
    const r = etapes.next();
    if (r.done) return r.value;
  }
}

export const lireCSV = (texte, J) => epuiser(lireCSVParTranches(texte, J));

const cleDevis = (numero, client) => numero + '\u0000' + plie(client);

// The candidates applied to the quotes and items given, without touching
// them: gives the new lists and the counts. A candidate whose number and
// client are those of a quote already there (or of an earlier row) updates
// it: the fields the file has, and its status, answer and follow-ups when the
// file carries them; the rest, its id and its postponement stay. Any other
// candidate is a new quote, waiting unless the file says otherwise. An update
// that answers the quote or changes its follow-ups drops its open item, which
// no longer fits; the pass that follows prepares what is due.
export function appliquerImport({ devis, aValider }, lus, { J = jour(), creerId }) {
  const liste = devis.slice();
  const index = new Map();
  liste.forEach((d, i) => {
    const cle = d.numero ? cleDevis(d.numero, d.client) : '';
    if (cle && !index.has(cle)) index.set(cle, i);
  });
  const perimes = new Set();
  let ajoutes = 0;
  let misAJour = 0;
  for (const { champs, statut, reponse, relances } of lus) {
    const cle = champs.numero ? cleDevis(champs.numero, champs.client) : '';
    const i = cle ? index.get(cle) : undefined;
    const avant = i === undefined ? null : liste[i];
    const d = Object.assign(avant ? { ...avant } : {
      id: creerId(), numero: '', client: '', objet: 'Devis', montant: 0, dateEnvoi: '', email: '', tel: '', canal: '',
      statut: 'attente', relances: [],
    }, champs);
    // A channel the file does not give: the quote's own while its contact is
    // there, else the import's rule.
    if (!champs.canal && !(avant && (avant.canal === 'email' ? d.email : d.tel))) d.canal = d.email ? 'email' : 'whatsapp';
    if (statut) {
      d.statut = statut;
      if (statut === 'attente') delete d.reponse;
      else d.reponse = reponse ?? (avant && avant.statut === statut && avant.reponse ? avant.reponse : { jour: J });
    }
    // A follow-up written without its channel went by the quote's.
    if (relances) d.relances = relances.map((e) => (e.canal ? e : { ...e, canal: d.canal }));
    if (avant) {
      liste[i] = d;
      misAJour++;
      const envoyees = Array.isArray(avant.relances) ? avant.relances.length : 0;
      if (d.statut !== 'attente' || (relances && relances.length !== envoyees)) perimes.add(d.id);
    } else {
      if (cle) index.set(cle, liste.length);
      liste.push(d);
      ajoutes++;
    }
  }
  return {
    devis: liste,
    aValider: aValider.filter((it) => it.fait || !perimes.has(it.devisId)),
    ajoutes,
    misAJour,
  };
}

// "3 devis importés", "2 devis mis à jour", "1 devis importé, 2 mis à jour".
function bilan(ajoutes, misAJour) {
  const importes = ajoutes + ' ' + Elv.pluriel(ajoutes, 'devis importé', 'devis importés');
  if (!misAJour) return importes;
  return ajoutes ? importes + ', ' + misAJour + ' mis à jour' : misAJour + ' devis mis à jour';
}

// Rows read by lireCSV join the quotes or update them; onto the example they
// replace it. Gives the counts.
export function ajouterLus(lus) {
  if (etat.exemple) remplacerEtat(sansExemple(etat));
  const pris = idsPris();
  const r = appliquerImport(etat, lus, { J: jour(), creerId: () => nouvelId(pris) });
  etat.devis = r.devis;
  etat.aValider = r.aValider;
  noter('boucle', bilan(r.ajoutes, r.misAJour) + '.');
  boucle('ouverture');
  return { ajoutes: r.ajoutes, misAJour: r.misAJour };
}

// The import dialog's toast for a result: the text, and whether quotes came in
// (then the dialog closes and the toast stays 7000 ms).
export function messageImport({ ajoutes, misAJour = 0, erreurs, refus }) {
  if (refus) return refus;
  if (!ajoutes && !misAJour && !erreurs.length) return "Aucun devis reconnu. Vérifiez la ligne d'en-tête.";
  // Every row refused says so, not only what was wrong with the first.
  let t = ajoutes || misAJour ? bilan(ajoutes, misAJour) : 'Aucun devis importé';
  if (erreurs.length) t += ', ' + erreurs.length + ' ligne(s) ignorée(s) : ' + erreurs.slice(0, 2).join(' ; ');
  else t += '.';
  return t;
}

// Text columns go through `desamorcer`, so a client named "=HYPERLINK(…)" opens
// in a spreadsheet as text, never as a formula, and every text comes back as it was.
const sur = (v) => Elv.csv.desamorcer(v);
const libelleCanal = (c) => (Object.hasOwn(CANAUX, c) ? CANAUX[c] : '');
// "07/10/2026 08:40 WhatsApp", as lireEnvois reads it.
const envoi = (e) => [Elv.dateNum(e.jour), e.heure, libelleCanal(e.canal)].filter(Boolean).join(' ');

// The first nine columns are those of the files already written; the others
// carry what the tool knows, so that its own file imports back whole. New
// columns go at the end.
export const COLONNES_EXPORT = [
  { titre: 'numero', val: (d) => sur(d.numero ?? '') },
  { titre: 'client', val: (d) => sur(d.client) },
  { titre: 'objet', val: (d) => sur(d.objet) },
  { titre: 'montant', val: (d) => String(d.montant ?? '').replace('.', ',') },
  { titre: 'date_envoi', val: (d) => Elv.dateNum(d.dateEnvoi) },
  { titre: 'email', val: (d) => sur(d.email) },
  { titre: 'telephone', val: (d) => sur(d.tel) },
  { titre: 'statut', val: (d) => sur(Object.hasOwn(LIBELLES_STATUT, d.statut) ? LIBELLES_STATUT[d.statut] : d.statut) },
  { titre: 'relances', val: (d) => (Array.isArray(d.relances) ? d.relances.length : 0) },
  { titre: 'canal', val: (d) => libelleCanal(canalDe(d)) },
  { titre: 'reponse_le', val: (d) => (d.statut !== 'attente' && d.reponse ? Elv.dateNum(d.reponse.jour) : '') },
  { titre: 'relances_envoyees', val: (d) => (Array.isArray(d.relances) ? d.relances.map(envoi).join(', ') : '') },
  { titre: 'formule_d_appel', val: (d) => sur(d.salutation ?? '') },
];

export const texteExport = () => Elv.csv.ecrire(COLONNES_EXPORT, etat.devis);
export const texteSauvegarde = () => JSON.stringify(etat, null, 2);

// Items a file may hold that no operation could work on: one whose quote is
// missing would wait forever with nothing to validate it; a channel that is no
// channel ("constructor") takes the quote's own; a draft that is not text is
// written again.
function itemsSains(s) {
  const parId = new Map(s.devis.map((d) => [d.id, d]));
  return s.aValider.filter((it) => parId.has(it.devisId)).map((it) => {
    if (it.type !== 'relance') return it;
    const d = parId.get(it.devisId);
    const sain = { ...it };
    if (!Object.hasOwn(CANAUX, it.canal)) sain.canal = canalDe(d);
    if (typeof it.texte !== 'string') sain.texte = rediger(d, it.n === 2 ? 2 : 1, { reglages: s.reglages, canal: sain.canal });
    return sain;
  });
}

// A backup's text made a record the state can become, or null: checked and
// repaired whole by the schema, so that a bad file changes nothing.
export function lireSauvegarde(texte) {
  let r;
  try {
    r = JSON.parse(texte);
  } catch {
    return null;
  }
  const s = completer(r);
  if (s) s.aValider = itemsSains(s);
  return s;
}

// A backup's text: refused whole, or made the state whole. `accepter`, given
// the record, may still decline it (the user's answer): then nothing changes.
// Stepped like the import: it yields the share done between its long steps.
export function* restaurerParEtapes(texte, accepter = () => true) {
  yield 0.1;
  const s = lireSauvegarde(texte);
  yield 0.6;
  if (!s) return { ok: false, raison: 'format' };
  if (!accepter(s)) return { ok: false, raison: 'refuse' };
  remplacerEtat(s);
  return { ok: true, devis: etat.devis.length };
}

export const restaurerTexte = (texte) => epuiser(restaurerParEtapes(texte));

export function viderEtat(reglages) {
  const vide = etatVide();
  vide.reglages = reglages;
  remplacerEtat(vide);
}

// The settings that outlive the example: its fictitious signature never signs a
// real follow-up, while one the user typed stays.
export function reglagesHorsExemple(reglages) {
  const r = { ...reglages };
  if (String(r.signature ?? '').trim() === SIGNATURE_EXEMPLE) r.signature = '';
  return r;
}

// What is left when an import replaces the example: the empty state with the
// settings above, and the quotes the user added or corrected, with their items
// (whose drafts lose the example's signature). The example's quotes, items,
// journal and simulated days go.
export function sansExemple(s) {
  const reste = etatVide();
  reste.reglages = reglagesHorsExemple(s.reglages);
  reste.devis = devisSaisis(s.devis);
  const gardes = new Set(reste.devis.map((d) => d.id));
  const signature = String(reste.reglages.signature ?? '').trim();
  reste.aValider = s.aValider.filter((it) => gardes.has(it.devisId)).map((it) => (
    typeof it.texte === 'string' && it.texte.endsWith(SIGNATURE_EXEMPLE)
      ? { ...it, texte: (it.texte.slice(0, -SIGNATURE_EXEMPLE.length) + signature).trim() }
      : it));
  return reste;
}
