// Text helpers: escaping, French typography, folding for comparison, hashing.
// Pure: importable into Node as well as bundled into the page.

export const NBSP = '\u00a0';

// The page's white space: what trimming removes and what `normaliser` merges.
const BLANC = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const BLANCS = new RegExp(`[${BLANC}]+`, 'g');
const BORDS = new RegExp(`^[${BLANC}]+|[${BLANC}]+$`, 'g');
const HORS_ALPHABET = new RegExp(`[^a-z0-9\u00b2\u00d7,./\\-${BLANC}]`, 'g');

// null, undefined, false, 0, NaN and "" all read as "no value".
export const vide = (v) => !v;

export function texte(v) {
  return vide(v) ? '' : String(v);
}

export function rogner(s) {
  return String(s).replace(BORDS, '');
}

const TOUT_BLANC = new RegExp(`^[${BLANC}]*$`);

export function estBlanc(c) {
  return TOUT_BLANC.test(c);
}

const ENTITES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function esc(s) {
  if (s === null || s === undefined) return '';
  // One pass over the text, so the entities produced are never escaped again.
  return String(s).replace(/[&<>"']/g, (c) => ENTITES[c]);
}

export function typo(s) {
  if (s === null || s === undefined) return '';
  // Only the one space that touches the sign changes, so a second pass is a no-op.
  return String(s).replace(/ (?=[:;?!»])/g, NBSP).replace(/« /g, '«' + NBSP);
}

export function normaliser(s) {
  return texte(s)
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/œ/g, 'oe')
    .replace(/æ/g, 'ae')
    .replace(/[\u2019']/g, ' ')
    .replace(HORS_ALPHABET, ' ')
    .replace(BLANCS, ' ')
    .replace(BORDS, '');
}

// FNV-1a 32 over characters, each counted by its first UTF-16 unit: message
// wordings are picked by this value, so it must never drift.
export function hachage(s) {
  let h = 0x811c9dc5;
  for (const c of String(s)) {
    h ^= c.charCodeAt(0);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

export function id(prefixe = 'x') {
  return `${prefixe}-${Date.now().toString(36)}${Math.random().toString(36).slice(2, 6)}`;
}

export function copie(o) {
  const json = JSON.stringify(o);
  return json === undefined ? undefined : JSON.parse(json);
}

export function pluriel(n, un, plusieurs) {
  return Math.abs(n) >= 2 ? plusieurs : un;
}

export function majuscule(s) {
  const t = String(s);
  return t.charAt(0).toUpperCase() + t.slice(1);
}
