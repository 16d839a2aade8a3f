// Data in and out: CSV import and export, the JSON backup and its restore,
// and the replacements of the whole state. Nothing here saves, asks or
// downloads: the commands (commandes.js) do, around these.
import {
  etat, remplacerEtat, etatVide, completer, estSauvegarde, noter, idsPris, nouvelId, jour,
  LIBELLES_STATUT, CANAUX,
} from './etat.js';
import { rediger, canalDe, formuleLue } from './redaction.js';
import { SIGNATURE_EXEMPLE, devisSaisis } from './exemple.js';
import { boucle } from './boucle.js';
import { apresAujourdhui } from './actions.js';

// Aliases of each field, tried in order against the folded headers.
export const ALIAS = {
  client: ['client', 'nom', 'societe'],
  montant: ['montant', 'total', 'prix', 'ttc', 'ht'],
  dateEnvoi: ['date d envoi', 'date envoi', 'envoye', 'date'],
  email: ['email', 'e mail', 'e-mail', 'mail', 'courriel'],
  tel: ['telephone', 'tel', 'portable', 'mobile'],
  numero: ['numero', 'n ', 'ref', 'devis'],
  objet: ['objet', 'designation', 'description', 'travaux', 'libelle'],
  salutation: ['civilite', 'formule d appel', 'contact', 'interlocuteur'],
};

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

// Reads the rows into quote fields (no id yet) and refusal texts, in row order,
// or refuses the whole file (`refus`). The header is line 1 and blank lines
// are not counted. A generator: it yields the share of the reading done, so
// that a long import can let the screen breathe (epuiser runs it at once).
export function* lireCSVParTranches(texte, J = jour()) {
  const lus = [];
  const erreurs = [];
  // A quote left open has swallowed an unknown number of rows: the whole text is refused.
  const { lignes, guillemet } = Elv.csv.analyser(texte);
  if (guillemet) {
    return {
      lus, erreurs,
      refus: 'Guillemet non refermé à la ligne ' + guillemet + ' : aucun devis importé. '
        + 'Corrigez cette ligne (ou doublez le guillemet) puis recommencez.',
    };
  }
  const recs = Elv.csv.enregistrements(lignes);
  if (recs.length > LIGNES_MAX) return { lus, erreurs, refus: TROP_DE_LIGNES(recs.length) };
  yield 0.2;
  for (let i = 0; i < recs.length; i++) {
    const rec = recs[i];
    const N = i + 2;
    for (const k in rec) if (String(rec[k]).length > CELLULE_MAX) return { lus: [], erreurs: [], refus: CELLULE_TROP_LONGUE(N) };
    // A file this tool exported comes back with its values as they were (trimmed, as every cell).
    const val = (champ) => Elv.csv.rearmer(Elv.colonne(rec, ...ALIAS[champ])).trim();
    const client = val('client');
    const montant = Elv.lireNombre(val('montant'));
    const dateEnvoi = Elv.lireDate(val('dateEnvoi'));
    if (!client) erreurs.push('ligne ' + N + ' sans client');
    else if (!Number.isFinite(montant)) erreurs.push('ligne ' + N + ' montant illisible');
    else if (montant < 0) erreurs.push('ligne ' + N + ' montant négatif');
    else if (!dateEnvoi) erreurs.push('ligne ' + N + ' date illisible (attendu 02/10/2026)');
    else if (apresAujourdhui(dateEnvoi, J)) erreurs.push('ligne ' + N + " date d'envoi après aujourd'hui");
    else {
      const email = val('email');
      const salutation = formuleLue(val('salutation'), client);
      lus.push({
        numero: val('numero'),
        client,
        objet: val('objet') || 'Devis',
        montant: Elv.arrondi(montant),
        dateEnvoi,
        email,
        tel: val('tel'),
        canal: email ? 'email' : 'whatsapp',
        ...(salutation ? { salutation } : {}),
        statut: 'attente',
        relances: [],
      });
    }
    if (i % TRANCHE === TRANCHE - 1) yield 0.2 + (0.6 * i) / recs.length;
  }
  return { lus, erreurs };
}

// Runs a stepped task to its end at once and gives its result.
export function epuiser(etapes) {
  for (;;) {
    const r = etapes.next();
    if (r.done) return r.value;
  }
}

export const lireCSV = (texte, J) => epuiser(lireCSVParTranches(texte, J));

// Rows read by lireCSV join the quotes; onto the example they replace it.
export function ajouterLus(lus) {
  if (etat.exemple) remplacerEtat(sansExemple(etat));
  const pris = idsPris();
  for (const d of lus) etat.devis.push({ id: nouvelId(pris), ...d });
  noter('boucle', lus.length + ' ' + Elv.pluriel(lus.length, 'devis importé', 'devis importés') + '.');
  boucle('ouverture');
}

// The import dialog's toast for a result: the text, and whether quotes came in
// (then the dialog closes and the toast stays 7000 ms).
export function messageImport({ ajoutes, erreurs, refus }) {
  if (refus) return refus;
  if (!ajoutes && !erreurs.length) return "Aucun devis reconnu. Vérifiez la ligne d'en-tête.";
  // Every row refused says so, not only what was wrong with the first.
  let t = ajoutes ? ajoutes + ' ' + Elv.pluriel(ajoutes, 'devis importé', 'devis importés') : 'Aucun devis importé';
  if (erreurs.length) t += ', ' + erreurs.length + ' ligne(s) ignorée(s) : ' + erreurs.slice(0, 2).join(' ; ');
  else t += '.';
  return t;
}

// Text columns go through `desamorcer`, so a client named "=HYPERLINK(…)" opens
// in a spreadsheet as text, never as a formula.
const sur = (v) => Elv.csv.desamorcer(v);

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

// A backup's text: refused whole, or made the state whole. The record is
// checked and repaired before anything is replaced, so a bad file changes nothing.
// Stepped like the import: it yields the share done between its long steps.
export function* restaurerParEtapes(texte) {
  let r;
  try {
    r = JSON.parse(texte);
  } catch {
    r = undefined;
  }
  yield 0.3;
  if (!estSauvegarde(r)) return { ok: false, raison: 'format' };
  const s = completer(r);
  s.aValider = itemsSains(s);
  yield 0.6;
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
