// What the page takes of the spreadsheet reader: bundled alone into
// lecteurs/tableur.min.mjs (scripts/actifs.mjs), loaded when a spreadsheet is chosen.
export { read, SSF } from '@e965/xlsx';
