// Data in and out: CSV import and export, the JSON backup and its restore,
// and the replacements of the whole state. Nothing here saves, asks or
// downloads: the commands (commandes.js) do, around these.
import {
  etat, remplacerEtat, etatVide, completer, estSauvegarde, noter, idsPris, nouvelId, LIBELLES_STATUT,
} from './etat.js';
import { boucle } from './boucle.js';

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
export function* lireCSVParTranches(texte) {
  const lus = [];
  const erreurs = [];
  const recs = Elv.csv.objets(texte);
  if (recs.length > LIGNES_MAX) return { lus, erreurs, refus: TROP_DE_LIGNES(recs.length) };
  yield 0.2;
  for (let i = 0; i < recs.length; i++) {
    const rec = recs[i];
    const N = i + 2;
    for (const k in rec) if (String(rec[k]).length > CELLULE_MAX) return { lus: [], erreurs: [], refus: CELLULE_TROP_LONGUE(N) };
    const val = (champ) => Elv.colonne(rec, ...ALIAS[champ]);
    const client = val('client');
    const montant = Elv.lireNombre(val('montant'));
    const dateEnvoi = Elv.lireDate(val('dateEnvoi'));
    if (!client) erreurs.push('ligne ' + N + ' sans client');
    else if (!Number.isFinite(montant)) erreurs.push('ligne ' + N + ' montant illisible');
    else if (!dateEnvoi) erreurs.push('ligne ' + N + ' date illisible (attendu 02/10/2026)');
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

export const lireCSV = (texte) => epuiser(lireCSVParTranches(texte));

// Rows read by lireCSV join the quotes; onto the example they replace it.
export function ajouterLus(lus) {
  if (etat.exemple) viderEtat({ ...etat.reglages, signature: '' });
  const pris = idsPris();
  for (const d of lus) etat.devis.push({ id: nouvelId(pris), ...d });
  noter('boucle', lus.length + ' ' + Elv.pluriel(lus.length, 'devis importé', 'devis importés') + '.');
  boucle('ouverture');
}

// What the import's toast says of a result: the first refusal when nothing
// came in, else the count and the first two refusals.
export function messageImport({ ajoutes, erreurs }) {
  if (!ajoutes) return erreurs[0] || "Aucun devis reconnu. Vérifiez la ligne d'en-tête.";
  let t = ajoutes + ' ' + Elv.pluriel(ajoutes, 'devis importé', 'devis importés');
  if (erreurs.length) t += ', ' + erreurs.length + ' ligne(s) ignorée(s) : ' + erreurs.slice(0, 2).join(' ; ');
  else t += '.';
  return t;
}

export const COLONNES_EXPORT = [
  { titre: 'numero', val: (d) => d.numero ?? '' },
  { titre: 'client', cle: 'client' },
  { titre: 'objet', cle: 'objet' },
  { titre: 'montant', val: (d) => String(d.montant ?? '').replace('.', ',') },
  { titre: 'date_envoi', val: (d) => Elv.dateNum(d.dateEnvoi) },
  { titre: 'email', cle: 'email' },
  { titre: 'telephone', cle: 'tel' },
  { titre: 'statut', val: (d) => (Object.hasOwn(LIBELLES_STATUT, d.statut) ? LIBELLES_STATUT[d.statut] : d.statut) },
  { titre: 'relances', val: (d) => (Array.isArray(d.relances) ? d.relances.length : 0) },
];

export const texteExport = () => Elv.csv.ecrire(COLONNES_EXPORT, etat.devis);
export const texteSauvegarde = () => JSON.stringify(etat, null, 2);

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
  const complet = completer(r);
  yield 0.6;
  remplacerEtat(complet);
  return { ok: true, devis: etat.devis.length };
}

export const restaurerTexte = (texte) => epuiser(restaurerParEtapes(texte));

export function viderEtat(reglages) {
  const vide = etatVide();
  vide.reglages = reglages;
  remplacerEtat(vide);
}
