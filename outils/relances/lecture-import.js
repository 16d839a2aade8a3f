// A file chosen for the import made rows, whatever it is: a spreadsheet
// through the reader's worker, fetched from beside the page when needed, any
// other file as CSV text in the encoding it was saved in. Nothing here
// changes the state.
import { tableDuTexte, LIGNES_MAX } from './fichiers.js';
import { trouverEntete } from './colonnes.js';

const TRAVAILLEUR = 'lecteurs/tableur.min.js';
// A damaged file can keep the library reading for ever: past this, it is refused.
const LECTURE_MAX_MS = 60000;

// lireClasseur's answer, from a worker of its own for each file.
function lireDansTravailleur(octets, rangeesMax) {
  return new Promise((resoudre) => {
    let travailleur;
    try {
      travailleur = new Worker(new URL(TRAVAILLEUR, document.baseURI).href);
    } catch {
      resoudre({ refus: 'lecteur' });
      return;
    }
    let minuteur = 0;
    const fin = (r) => {
      clearTimeout(minuteur);
      travailleur.terminate();
      resoudre(r);
    };
    minuteur = setTimeout(() => fin({ refus: 'illisible' }), LECTURE_MAX_MS);
    travailleur.onmessage = (e) => fin(e.data);
    travailleur.onerror = (e) => {
      e.preventDefault();
      fin({ refus: 'lecteur' });
    };
    travailleur.postMessage({ octets, rangeesMax });
  });
}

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
  const r = await lireDansTravailleur(octets, LIGNES_MAX + MARGE);
  if (r.refus) return { refus: REFUS_FICHIER[r.refus] };
  const feuilles = r.feuilles.filter((f) => f.lignes.length);
  if (!feuilles.length) return { feuilles: [{ nom: '', lignes: [], rangs: [] }], feuille: 0 };
  return { feuilles, feuille: Math.max(feuilles.findIndex((f) => trouverEntete(f.lignes) >= 0), 0) };
}
