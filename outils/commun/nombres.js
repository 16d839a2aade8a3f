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

// Amounts of quotes: what lireNombre would take, minus what it would read
// wrongly. "12k", "2 M€" or "12,5 %" carry a unit it does not read ("unite");
// "1.250" is 1,25 to an English hand and 1 250 to a French one ("ambigu"); an
// amount must be finite and below this bound ("trop"), and not below 0
// ("negatif"). Gives { ok: true, montant } or { ok: false, raison }.
export const MONTANT_MAX = 100000000;
// After the number, only the currency and the tax words a quote carries.
const SUFFIXE_LU = /^(?:eur(?:o|os)?)?(?:ttc|ht|t\.t\.c\.?|h\.t\.?)?(?:eur(?:o|os)?)?$/i;
const NOMBRE_SIGNE = /^[+-]?(?:\d+(?:[.,]\d*)*|[.,]\d+)(?:[eE][+-]?\d+)?/;

export function lireMontant(s) {
  if (typeof s === 'number') {
    if (Number.isNaN(s)) return { ok: false, raison: 'illisible' };
  } else {
    const t = texte(s).replace(BLANCS_ET_EURO, '');
    if (t === '') return { ok: false, raison: 'illisible' };
    const nombre = NOMBRE_SIGNE.exec(t);
    if (!nombre) return { ok: false, raison: 'illisible' };
    const reste = t.slice(nombre[0].length);
    if (!/\d/.test(reste) && !SUFFIXE_LU.test(reste)) return { ok: false, raison: 'unite' };
    if (/^[+-]?\d+\.\d{3}$/.test(nombre[0])) return { ok: false, raison: 'ambigu' };
  }
  const n = lireNombre(s);
  // lireNombre gives NaN for "1e999" too: that one is a number, only too big.
  if (Number.isNaN(n)) return { ok: false, raison: /e\+?\d{3}/i.test(texte(s)) ? 'trop' : 'illisible' };
  if (!Number.isFinite(n) || Math.abs(n) >= MONTANT_MAX) return { ok: false, raison: 'trop' };
  if (n < 0) return { ok: false, raison: 'negatif' };
  // "-0" is 0: shown "-0 €" otherwise.
  const montant = arrondi(n) + 0;
  if (montant >= MONTANT_MAX) return { ok: false, raison: 'trop' };
  return { ok: true, montant };
}
