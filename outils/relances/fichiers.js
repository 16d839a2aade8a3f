// Data in and out: CSV import and export, the JSON backup and its restore,
// and the File menu's replacements of the whole state.
import {
  etat, remplacerEtat, etatVide, etatExemple, completer, estSauvegarde, noter, idsPris, nouvelId,
  LIBELLES_STATUT,
} from './etat.js';
import { boucle } from './boucle.js';
import { agir } from './actions.js';
import { copierAvantChangement } from './registre.js';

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

const REFUS_SAUVEGARDE = "Ce fichier n'est pas une sauvegarde des relances.";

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

export function importerCSV(texte) {
  const { lus, erreurs } = lireCSV(texte);
  if (lus.length) {
    copierAvantChangement();
    agir(() => {
      if (etat.exemple) viderEtat({ ...etat.reglages, signature: '' });
      const pris = idsPris();
      for (const d of lus) etat.devis.push({ id: nouvelId(pris), ...d });
      noter('boucle', lus.length + ' ' + Elv.pluriel(lus.length, 'devis importé', 'devis importés') + '.');
      boucle('ouverture');
    });
  }
  return { ajoutes: lus.length, erreurs };
}

// The import dialog's toast for a result: the text, and whether quotes came in
// (then the dialog closes and the toast stays 7000 ms).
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

export function exporterCSV() {
  Elv.telecharger('devis-' + Elv.horodatage() + '.csv', texteExport(), 'text/csv;charset=utf-8');
}

export function sauvegarder() {
  Elv.telecharger('relances-sauvegarde-' + Elv.horodatage() + '.json', texteSauvegarde(), 'application/json');
}

// A backup's text: refused whole, or made the state whole. The record is
// checked and repaired before anything is replaced, so a bad file changes nothing.
export function restaurerTexte(texte) {
  let r;
  try {
    r = JSON.parse(texte);
  } catch {
    r = undefined;
  }
  if (!estSauvegarde(r)) {
    Elv.toast(REFUS_SAUVEGARDE);
    return false;
  }
  copierAvantChangement();
  remplacerEtat(completer(r));
  agir();
  Elv.toast('Sauvegarde restaurée : ' + etat.devis.length + ' devis.');
  return true;
}

// Resolves once a chosen file has been restored or refused; a cancelled
// chooser never resolves, and the menu stays open.
export async function restaurer() {
  const f = await Elv.choisirFichier('.json,application/json');
  if (!f) return false;
  return restaurerTexte(f.texte);
}

function viderEtat(reglages) {
  const vide = etatVide();
  vide.reglages = reglages;
  remplacerEtat(vide);
}

// The replacements below ask first and give whether they went ahead.
export function rechargerExemple() {
  if (etat.devis.length && !window.confirm('Remplacer vos données par l\'exemple ?')) return false;
  copierAvantChangement();
  remplacerEtat(etatExemple(Elv.aujourdhui()));
  agir(() => boucle('ouverture'));
  return true;
}

export function toutEffacer() {
  if (!window.confirm('Effacer tous les devis, relances et le journal ?')) return false;
  copierAvantChangement();
  viderEtat({ ...etat.reglages });
  agir();
  return true;
}

export function viderExemple() {
  if (!window.confirm('Effacer les devis d\'exemple pour saisir les vôtres ?')) return false;
  copierAvantChangement();
  viderEtat({ ...etat.reglages, signature: '' });
  agir();
  return true;
}
