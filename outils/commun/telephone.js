// Telephone numbers: the digits, the international form used in links, the
// French display form.
import { NBSP, texte } from './texte.js';

export function telChiffres(tel) {
  return texte(tel).replace(/[^0-9+]/g, '');
}

export function telInter(tel) {
  let n = telChiffres(tel).replace(/^\+/, '');
  if (/^0\d{9}$/.test(n)) n = '33' + n.slice(1);
  if (n.startsWith('0033')) n = n.slice(2);
  return n;
}

export function telAffiche(tel) {
  let n = telChiffres(tel);
  if (/^\+33\d{9}$/.test(n)) n = '0' + n.slice(3);
  if (/^0\d{9}$/.test(n)) return n.match(/\d\d/g).join(NBSP);
  return texte(tel);
}

export function telValide(tel) {
  return /^\+?\d{10,15}$/.test(telChiffres(tel));
}
