// The CSV dialect: what spreadsheets export (";", tab or "," chosen from the
// header, quoted stretches, any line end, a BOM) is read; ";" and CR LF are written.
import { texte, rogner, estBlanc, normaliser } from './texte.js';

const SEPARATEURS = [';', '\t', ','];

// A double quote opens a quoted cell only as the cell's first character, as
// spreadsheets read it: anywhere else (Écran 24", 37.8"N, x"") it is a
// character of the cell. Before the separator is known, any of the three may
// end a cell.
const debutDeCellule = (t, i, seps) => i === 0 || seps.includes(t[i - 1]) || t[i - 1] === '\n' || t[i - 1] === '\r';

// Counted on the first line outside quoted cells: a header such as
// Client;"Montant (HT, €)" is one of ";" whatever its quoted commas.
function separateur(t) {
  const comptes = new Map(SEPARATEURS.map((s) => [s, 0]));
  let entreGuillemets = false;
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (entreGuillemets) {
      if (c === '"') {
        if (t[i + 1] === '"') i++;
        else entreGuillemets = false;
      }
    } else if (c === '\n') {
      break;
    } else if (c === '"') {
      if (debutDeCellule(t, i, SEPARATEURS)) entreGuillemets = true;
    } else if (comptes.has(c)) {
      comptes.set(c, comptes.get(c) + 1);
    }
  }
  let choix = SEPARATEURS[0];
  for (const s of SEPARATEURS) if (comptes.get(s) > comptes.get(choix)) choix = s;
  return choix;
}

// The lines; `rangs`, each line's row in the file (1 for the first, blank rows
// counted, a line end inside a quoted cell not), so that a refusal names the
// row the user sees in his spreadsheet; and `guillemet`: the row where a
// quoted cell opened that runs to the end of the text, or 0. Such a cell has
// swallowed every following row.
export function analyser(source) {
  let t = texte(source);
  if (t.charCodeAt(0) === 0xfeff) t = t.slice(1);
  const sep = separateur(t);
  const lignes = [];
  const rangs = [];
  let ligne = [];
  let champ = '';
  let entreGuillemets = false;
  let ouverture = 0;
  let rang = 1;

  const finLigne = () => {
    ligne.push(champ);
    champ = '';
    if (!ligne.every(estBlanc)) {
      lignes.push(ligne);
      rangs.push(rang);
    }
    ligne = [];
    rang++;
  };

  // Runs of ordinary characters are copied whole: a 10,000-row import stays quick.
  const special = new RegExp(`[${sep}"\\n\\r]`, 'g');
  let i = 0;
  let debutChamp = 0;
  while (i < t.length) {
    if (entreGuillemets) {
      const q = t.indexOf('"', i);
      if (q < 0) {
        champ += t.slice(i);
        break;
      }
      champ += t.slice(i, q);
      if (t[q + 1] === '"') {
        champ += '"';
        i = q + 2;
      } else {
        entreGuillemets = false;
        i = q + 1;
      }
      continue;
    }
    special.lastIndex = i;
    const m = special.exec(t);
    if (!m) {
      champ += t.slice(i);
      break;
    }
    champ += t.slice(i, m.index);
    const c = m[0];
    i = m.index + 1;
    if (c === '"') {
      if (m.index === debutChamp) {
        entreGuillemets = true;
        ouverture = rang;
      } else {
        champ += c;
      }
    } else if (c === sep) {
      ligne.push(champ);
      champ = '';
      debutChamp = i;
    } else {
      if (c === '\r' && t[i] === '\n') i++;
      finLigne();
      debutChamp = i;
    }
  }
  finLigne();
  return { lignes, rangs, guillemet: entreGuillemets ? ouverture : 0 };
}

export function lire(source) {
  return analyser(source).lignes;
}

// A text that a spreadsheet would run as a formula ("=", "+", "-", "@") gets a
// leading apostrophe, which keeps it text. So does one that the reading would
// change: a leading apostrophe of its own, or white space at either end (a cell
// is trimmed). Reading takes exactly that one apostrophe off again. For text
// columns only: amounts and dates are written as they are.
const A_PROTEGER = /^['=+\-@\s]|\s$/;

export function desamorcer(v) {
  return typeof v === 'string' && A_PROTEGER.test(v) ? "'" + v : v;
}

// A cell as `desamorcer` wrote it: the apostrophe it added is taken off and
// nothing is trimmed. Any other value comes back unchanged.
const estProtege = (v) => typeof v === 'string' && v[0] === "'" && A_PROTEGER.test(v.slice(1));

export function rearmer(v) {
  return estProtege(v) ? v.slice(1) : v;
}

// A cell's value: trimmed, unless it carries the export's apostrophe (then taken off).
export const valeurCellule = (brut) => (estProtege(brut) ? brut.slice(1) : rearmer(rogner(brut)));

// Header order, kept aside because an object lists integer-like keys first.
const ORDRE = Symbol('ordre des colonnes');

export function objets(source) {
  return enregistrements(lire(source));
}

// The records of lines already read (by `analyser`, say).
export function enregistrements(lignes) {
  if (lignes.length < 2) return [];
  const noms = lignes[0].map(normaliser);
  const ordre = [...new Set(noms)];
  const resultat = [];
  for (let l = 1; l < lignes.length; l++) {
    const cellules = lignes[l];
    const o = {};
    for (let i = 0; i < noms.length; i++) {
      o[noms[i]] = i < cellules.length ? valeurCellule(cellules[i]) : '';
    }
    Object.defineProperty(o, ORDRE, { value: ordre });
    resultat.push(o);
  }
  return resultat;
}

function cellule(v) {
  const t = v === null || v === undefined ? '' : String(v);
  return /[;"\n\r]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
}

export function ecrire(colonnes, lignes) {
  const sortie = [colonnes.map((c) => cellule(c.titre)).join(';')];
  for (const r of lignes) {
    sortie.push(colonnes.map((c) => cellule(typeof c.val === 'function' ? c.val(r) : r[c.cle])).join(';'));
  }
  return sortie.join('\r\n');
}

// The first field, in header order, that begins with a name and holds a value;
// names are tried in the order given.
export function colonne(obj, ...noms) {
  if (!obj) return '';
  const cles = obj[ORDRE] || Object.keys(obj);
  for (const nom of noms) {
    const cle = cles.find((k) => k.startsWith(nom));
    if (cle === undefined) continue;
    const v = obj[cle];
    if (v !== '' && v !== null && v !== undefined) return v;
  }
  return '';
}

export const csv = { lire, analyser, objets, enregistrements, ecrire, desamorcer, rearmer, valeurCellule };
