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

// Reads the rows into quote fields (no id yet) and refusal texts, in row order.
// The header is line 1 and blank lines are not counted.
export function lireCSV(texte) {
  const lus = [];
  const erreurs = [];
  Elv.csv.objets(texte).forEach((rec, i) => {
    const N = i + 2;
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
  });
  return { lus, erreurs };
}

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
export function restaurerTexte(texte) {
  let r;
  try {
    r = JSON.parse(texte);
  } catch {
    r = undefined;
  }
  if (!estSauvegarde(r)) return { ok: false, raison: 'format' };
  remplacerEtat(completer(r));
  return { ok: true, devis: etat.devis.length };
}

export function viderEtat(reglages) {
  const vide = etatVide();
  vide.reglages = reglages;
  remplacerEtat(vide);
}
