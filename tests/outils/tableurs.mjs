// Spreadsheets as people keep their quotes, made here by LibreOffice (headless
// Calc) from one small sheet written by the test: a sheet of notes first,
// then the quotes under a title row, with day cells, amounts, a formula, a
// blank row, a draft, a total row and a row without a client. Saved as
// .xlsx, .xls, .ods and as CSV in the encodings spreadsheets write. Each
// conversion has a profile of its own, so that runs side by side share none.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const cellule = (v) => {
  if (v === null) return '<table:table-cell/>';
  if (typeof v === 'number') return `<table:table-cell office:value-type="float" office:value="${v}"><text:p>${v}</text:p></table:table-cell>`;
  if (v.jour) {
    return `<table:table-cell table:style-name="jour" office:value-type="date" office:date-value="${v.jour}"><text:p>${v.jour}</text:p></table:table-cell>`;
  }
  if (v.formule) {
    return `<table:table-cell table:formula="of:=${v.formule}" office:value-type="float" office:value="${v.valeur}"><text:p>${v.valeur}</text:p></table:table-cell>`;
  }
  if (v.titre) {
    return `<table:table-cell table:number-columns-spanned="4" office:value-type="string"><text:p>${v.titre}</text:p></table:table-cell>`;
  }
  return `<table:table-cell office:value-type="string"><text:p>${v}</text:p></table:table-cell>`;
};
const rangee = (cellules) => `<table:table-row>${cellules.map(cellule).join('')}</table:table-row>`;
const feuille = (nom, rangees) => `<table:table table:name="${nom}">${rangees.map(rangee).join('\n')}</table:table>`;

// The quotes' sheet, row by row (row 1 first). The TTC of each quote is a formula over its HT.
export const ENTETES = ['N° devis', 'Raison sociale', 'Intitulé', 'Montant HT', 'Montant TTC', "Date d'émission", 'Courriel',
  'Tél.', 'État', 'Remarque'];
const DEVIS = [
  [{ titre: 'Devis de l\'atelier — export du 12/10/2026' }],
  [],
  ENTETES,
  ['D-001', 'Mme Rémy', 'Pose cuisine', 1000.5, { formule: '[.D4]*1.2', valeur: 1200.6 }, { jour: '2026-10-02' },
    'remy@example.com', '06 12 34 56 78', 'Envoyé', 'rappeler mardi'],
  ['D-002', 'SARL Bâti-Plus', 'Toiture', 2000, { formule: '[.D5]*1.2', valeur: 2400 }, { jour: '2026-09-28' }, null,
    '0611223344', 'Signé', null],
  [],
  ['D-003', 'M. Lenoir', 'Clôture', 100, 120, { jour: '2026-10-05' }, null, null, 'Brouillon'],
  ['Total général', null, null, { formule: 'SUM([.D4:.D7])', valeur: 3100.5 }, { formule: 'SUM([.E4:.E7])', valeur: 3720.6 }],
  ['D-004', null, 'Portail', 50, 60, { jour: '2026-10-01' }],
];

// What the import must make of it.
export const ATTENDU = {
  devis: [
    { numero: 'D-001', client: 'Mme Rémy', objet: 'Pose cuisine', montant: 1200.6, dateEnvoi: '2026-10-02', email: 'remy@example.com',
      tel: '06 12 34 56 78', statut: 'attente' },
    { numero: 'D-002', client: 'SARL Bâti-Plus', objet: 'Toiture', montant: 2400, dateEnvoi: '2026-09-28', email: '', tel: '0611223344',
      statut: 'accepte' },
  ],
  erreurs: ['ligne 9 sans client'],
  ignorees: 2,
  brouillons: 1,
};

const DOCUMENT = `<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="jj-mm-aaaa"><number:day number:style="long"/><number:text>/</number:text><number:month number:style="long"/><number:text>/</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="jour" style:family="table-cell" style:data-style-name="jj-mm-aaaa"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
${feuille('Notes', [['Notes internes'], ['Rappeler M. Roux lundi']])}
${feuille('Devis', DEVIS)}
</office:spreadsheet></office:body></office:document>`;

// File name → LibreOffice's filter. CSV: ";" and '"', the charset (76 UTF-8,
// 1 Windows-1252, 65535 UTF-16), French cells, the second sheet.
const csv = (jeu) => `csv:Text - txt - csv (StarCalc):59,34,${jeu},1,,1036,false,false,true,false,false,2`;
export const FORMATS = {
  'devis.xlsx': 'xlsx:Calc MS Excel 2007 XML',
  'devis.xls': 'xls:MS Excel 97',
  'devis.ods': 'ods:calc8',
  'devis-utf8.csv': csv(76),
  'devis-1252.csv': csv(1),
  'devis-utf16.csv': csv(65535),
};

// Makes every file into a new folder; gives it, each file's path and a remover.
export function fabriquerTableurs(noms = Object.keys(FORMATS)) {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-tableurs-'));
  const source = join(dossier, 'devis.fods');
  writeFileSync(source, DOCUMENT);
  for (const nom of noms) {
    const sortie = join(dossier, nom.replace(/\.[a-z]+$/, ''));
    execFileSync('soffice', [`-env:UserInstallation=file://${join(dossier, 'profil')}`, '--headless', '--norestore',
      '--convert-to', FORMATS[nom], '--outdir', sortie, source], { stdio: 'ignore', timeout: 600_000 });
    // A CSV of one sheet is named after it.
    const [, ext] = /\.([a-z]+)$/.exec(nom);
    writeFileSync(join(dossier, nom), readFileSync(join(sortie, ext === 'csv' ? 'devis-Devis.csv' : 'devis.' + ext)));
  }
  return { dossier, chemin: (nom) => join(dossier, nom), supprimer: () => rmSync(dossier, { recursive: true, force: true, maxRetries: 10 }) };
}
