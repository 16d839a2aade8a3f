// French amounts and numbers: formatting through the engine's fr-FR locale and
// reading what a person typed in French or English style.
import { texte } from './texte.js';

// Bricolage Grotesque has no narrow no-break space: the page shows U+00A0 instead.
export function sansFine(s) {
  return s.replace(/[\u202f\u2009]/g, '\u00a0');
}

// Made once: every full render formats every amount.
const AVEC_CENTIMES = new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'EUR' });
const SANS_CENTIMES = new Intl.NumberFormat('fr-FR', {
  style: 'currency', currency: 'EUR', minimumFractionDigits: 0, maximumFractionDigits: 0,
});
const DECIMAL = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });

function valeur(n) {
  const v = Number(n);
  return Number.isNaN(v) ? 0 : v;
}

export function euros(n, centimes = true) {
  return sansFine((centimes ? AVEC_CENTIMES : SANS_CENTIMES).format(valeur(n)));
}

export function nombre(n) {
  return sansFine(DECIMAL.format(valeur(n)));
}

export function arrondi(n) {
  return Math.round(valeur(n) * 100) / 100;
}

const BLANCS_ET_EURO = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff€]/g;
const NOMBRE_EN_TETE = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

export function lireNombre(s) {
  if (typeof s === 'number') return s;
  let t = texte(s).replace(BLANCS_ET_EURO, '').replace(/(?:euros|eur)$/i, '');
  if (t === '') return NaN;
  const virgule = t.lastIndexOf(',');
  const point = t.lastIndexOf('.');
  if (virgule >= 0 && point >= 0) {
    // The last separator is the decimal one; the other groups thousands.
    t = virgule > point ? t.replace(/\./g, '').replace(',', '.') : t.replace(/,/g, '');
  } else if (virgule >= 0) {
    t = t.replace(',', '.');
  }
  const m = NOMBRE_EN_TETE.exec(t);
  // Words after the number ("100 euro", "12 € TTC") are ignored, but digits left
  // unread ("1x200", a byte the file's encoding lost in "1?200") mean another
  // number was meant: better refused than cut down to its first digits.
  if (!m || /\d/.test(t.slice(m[0].length))) return NaN;
  const n = Number(m[0]);
  return Number.isFinite(n) ? n : NaN;
}
