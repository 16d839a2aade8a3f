// A spreadsheet file (.xlsx, .xls, .ods) into rows of text cells, sheet by
// sheet, as the import reads a CSV: each cell written so that the import's
// own readers take it back unchanged whatever the locale that wrote the file
// (a day as "2026-10-02", an amount as "1200.6"). Pure: the reader library is
// given (XLSX: its `read` and `SSF`), so that Node tests run the real one.

const deux = (n) => String(n).padStart(2, '0');

// A number as the amount reader takes it: plain digits and a point, the
// noise of binary fractions (0.1 + 0.2) rounded off.
function ecrireNombre(v) {
  if (!Number.isFinite(v)) return '';
  return String(Math.round(v * 1e6) / 1e6);
}

// One cell's text. A day cell (a serial number in a date format, as every
// format stores it) gives its calendar day; a formula gives its computed value.
export function texteCellule(XLSX, c) {
  if (!c || c.v === undefined || c.v === null) return '';
  if (c.t === 'n') {
    if (c.z && XLSX.SSF.is_date(c.z)) {
      const d = XLSX.SSF.parse_date_code(c.v);
      return d ? `${d.y}-${deux(d.m)}-${deux(d.d)}` : '';
    }
    return ecrireNombre(c.v);
  }
  if (c.t === 'd' && c.v instanceof Date) {
    return `${c.v.getFullYear()}-${deux(c.v.getMonth() + 1)}-${deux(c.v.getDate())}`;
  }
  if (c.t === 'e') return '';
  return String(c.v);
}

// The library's refusals of an encrypted file, in each format it knows.
const CHIFFRE = /password|encrypt|chiffr/i;

// The last row number of a range such as "A1:I5".
const derniereRangee = (etendue) => Number((/(\d+)$/.exec(String(etendue)) || [0, 0])[1]);

// { feuilles: [{ nom, lignes, rangs, total }] } or { refus: 'protege' | 'illisible' }.
// Only the first `rangeesMax` rows of a sheet are read: a sheet of a million
// rows is refused for its length without being read to the end.
// `lignes`: the non-blank rows, each an array of texts; `rangs`: each one's
// row number in the sheet (1 for the first); `total`: the sheet's row count,
// known even when only its first rows were read.
export function lireClasseur(XLSX, octets, rangeesMax) {
  let classeur;
  try {
    classeur = XLSX.read(octets, {
      type: 'array', dense: true, cellNF: true, cellHTML: false, cellText: false, cellFormula: false,
      sheetRows: rangeesMax,
    });
  } catch (e) {
    return { refus: CHIFFRE.test(String(e && e.message)) ? 'protege' : 'illisible' };
  }
  if (!classeur || !Array.isArray(classeur.SheetNames)) return { refus: 'illisible' };
  const feuilles = [];
  for (const nom of classeur.SheetNames) {
    const ws = classeur.Sheets[nom];
    const donnees = (ws && ws['!data']) || [];
    const lignes = [];
    const rangs = [];
    donnees.forEach((rangee, r) => {
      if (!rangee) return;
      const cellules = Array.from(rangee, (c) => texteCellule(XLSX, c));
      if (cellules.every((t) => !t.trim())) return;
      lignes.push(cellules);
      rangs.push(r + 1);
    });
    const total = Math.max(derniereRangee(ws && (ws['!fullref'] || ws['!ref'])), rangs.at(-1) ?? 0);
    feuilles.push({ nom, lignes, rangs, total });
  }
  return { feuilles };
}
