// The CSV dialect: what spreadsheets export (";", tab or "," chosen from the
// header, quoted stretches, any line end, a BOM) is read; ";" and CR LF are written.
import { texte, rogner, estBlanc, normaliser } from './texte.js';

const SEPARATEURS = [';', '\t', ','];

function separateur(t) {
  const lf = t.indexOf('\n');
  let premiere = lf < 0 ? t : t.slice(0, lf);
  if (premiere.endsWith('\r')) premiere = premiere.slice(0, -1);
  let choix = SEPARATEURS[0];
  let meilleur = -1;
  for (const s of SEPARATEURS) {
    const n = premiere.split(s).length - 1;
    if (n > meilleur) {
      choix = s;
      meilleur = n;
    }
  }
  return choix;
}

// The lines, and `guillemet`: the line (counted as records are, blank lines
// skipped, header 1) where a quoted stretch opened that runs to the end of the
// text, or 0. Such a stretch is almost always one stray quote (40" in a subject)
// that has swallowed every following line into one field.
export function analyser(source) {
  let t = texte(source);
  if (t.charCodeAt(0) === 0xfeff) t = t.slice(1);
  const sep = separateur(t);
  const lignes = [];
  let ligne = [];
  let champ = '';
  let entreGuillemets = false;
  let ouverture = 0;

  const finLigne = () => {
    ligne.push(champ);
    champ = '';
    if (!ligne.every(estBlanc)) lignes.push(ligne);
    ligne = [];
  };

  // Runs of ordinary characters are copied whole: a 10,000-row import stays quick.
  const special = new RegExp(`[${sep}"\\n\\r]`, 'g');
  let i = 0;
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
      entreGuillemets = true;
      ouverture = lignes.length + 1;
    } else if (c === sep) {
      ligne.push(champ);
      champ = '';
    } else {
      if (c === '\r' && t[i] === '\n') i++;
      finLigne();
    }
  }
  finLigne();
  return { lignes, guillemet: entreGuillemets ? ouverture : 0 };
}

export function lire(source) {
  return analyser(source).lignes;
}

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
      o[noms[i]] = i < cellules.length ? rogner(cellules[i]) : '';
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

// A text that a spreadsheet would run as a formula ("=", "+", "-", "@", or a tab
// or CR before one) gets a leading apostrophe, which keeps it text. For text
// columns only: amounts and dates are written as they are.
const FORMULE = /^[=+\-@\t\r]/;

export function desamorcer(v) {
  return typeof v === 'string' && FORMULE.test(v) ? "'" + v : v;
}

// The apostrophe that `desamorcer` added, taken off again on reading.
export function rearmer(v) {
  return typeof v === 'string' && v[0] === "'" && FORMULE.test(v.slice(1)) ? v.slice(1) : v;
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

export const csv = { lire, analyser, objets, enregistrements, ecrire, desamorcer, rearmer };
