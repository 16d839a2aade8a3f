// Data in and out: CSV import and export, the JSON backup and its restore,
// and the replacements of the whole state. Nothing here saves, asks or
// downloads: the commands (commandes.js) do, around these.
import {
  etat, remplacerEtat, etatVide, completer, estSauvegarde, noter, idsPris, nouvelId, jour,
  LIBELLES_STATUT, CANAUX,
} from './etat.js';
import { rediger, canalDe } from './redaction.js';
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
};

// Reads the rows into quote fields (no id yet) and refusal texts, in row order.
// The header is line 1 and blank lines are not counted. `refus` refuses the
// whole text: a quote left open has swallowed an unknown number of rows.
export function lireCSV(texte, J = jour()) {
  const lus = [];
  const erreurs = [];
  const { lignes, guillemet } = Elv.csv.analyser(texte);
  if (guillemet) {
    return {
      lus, erreurs,
      refus: 'Guillemet non refermé à la ligne ' + guillemet + ' : aucun devis importé. '
        + 'Corrigez cette ligne (ou doublez le guillemet) puis recommencez.',
    };
  }
  Elv.csv.enregistrements(lignes).forEach((rec, i) => {
    const N = i + 2;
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
      lus.push({
        numero: val('numero'),
        client,
        objet: val('objet') || 'Devis',
        montant: Elv.arrondi(montant),
        dateEnvoi,
        email,
        tel: val('tel'),
        canal: email ? 'email' : 'whatsapp',
        statut: 'attente',
        relances: [],
      });
    }
  });
  return { lus, erreurs };
}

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
];

export const texteExport = () => Elv.csv.ecrire(COLONNES_EXPORT, etat.devis);
export const texteSauvegarde = () => JSON.stringify(etat, null, 2);

// A backup's text: refused whole, or a record made sound, before anything is
// replaced, so a bad file changes nothing.
export function lireSauvegarde(texte) {
  let r;
  try {
    r = JSON.parse(texte);
  } catch {
    r = undefined;
  }
  if (!estSauvegarde(r)) return { ok: false, raison: 'format' };
  const s = completer(r);
  s.aValider = itemsSains(s);
  return { ok: true, etat: s };
}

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
    if (typeof it.texte !== 'string') sain.texte = rediger(d, it.n === 2 ? 2 : 1, s.reglages.signature);
    return sain;
  });
}

// Replaces the state only with a sound record.
export function restaurerTexte(texte) {
  const lu = lireSauvegarde(texte);
  if (!lu.ok) return lu;
  remplacerEtat(lu.etat);
  return { ok: true, devis: etat.devis.length };
}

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
