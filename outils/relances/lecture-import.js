// A file chosen for the import made rows, whatever it is: a spreadsheet
// through the reader fetched on demand, any other file as CSV text in the
// encoding it was saved in. Nothing here changes the state.
import { chargeur } from './lecteurs.js';
import { lireClasseur } from './classeur.js';
import { tableDuTexte, LIGNES_MAX } from './fichiers.js';
import { trouverEntete } from './colonnes.js';

const chargerTableur = chargeur('lecteurs/tableur.min.mjs');

// Rows read past the import's limit: enough to say the sheet is too long.
const MARGE = 50;

export const REFUS_FICHIER = {
  protege: 'Ce fichier est protégé par un mot de passe : enregistrez-le sans mot de passe, puis recommencez.',
  illisible: "Ce fichier n'est pas un tableau lisible : enregistrez-le en .xlsx, .ods ou .csv, puis recommencez.",
  lecteur: "Le lecteur de tableurs n'a pas pu être chargé. Réessayez.",
};

export const EXTENSIONS_IMPORT = '.csv,.txt,.tsv,.xlsx,.xls,.ods,text/csv,text/plain,text/tab-separated-values';

// Zip (.xlsx, .ods) or OLE (.xls, and any encrypted Office file) by their first
// bytes, whatever the name says; an old or odd spreadsheet by its name.
const NOM_TABLEUR = /\.(?:xlsx|xlsm|xls|ods)$/i;
const commencePar = (o, tete) => tete.every((b, i) => o[i] === b);
export const estClasseur = (nom, o) => commencePar(o, [0x50, 0x4b, 0x03, 0x04])
  || commencePar(o, [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]) || NOM_TABLEUR.test(String(nom));

// { feuilles: [{ nom, lignes, rangs, total }], feuille: the index of the one
// to read } or { refus }. Of a workbook, the sheets with data; the one read
// first is the first with a header row.
export async function lireFichierImport({ nom, octets }) {
  if (!estClasseur(nom, octets)) {
    const table = tableDuTexte(Elv.decoderTexte(octets));
    return table.refus ? table : { feuilles: [{ nom: '', ...table }], feuille: 0 };
  }
  let XLSX;
  try {
    XLSX = await chargerTableur();
  } catch {
    return { refus: REFUS_FICHIER.lecteur };
  }
  const r = lireClasseur(XLSX, octets, LIGNES_MAX + MARGE);
  if (r.refus) return { refus: REFUS_FICHIER[r.refus] };
  const feuilles = r.feuilles.filter((f) => f.lignes.length);
  if (!feuilles.length) return { feuilles: [{ nom: '', lignes: [], rangs: [] }], feuille: 0 };
  return { feuilles, feuille: Math.max(feuilles.findIndex((f) => trouverEntete(f.lignes) >= 0), 0) };
}
