// Send links (mailto:, click-to-chat, sms:), their opening and the clipboard.
// The link builders are pure; `ouvrirLien` and `copier` touch the document.
import { texte } from './texte.js';
import { telInter } from './telephone.js';

// A lone surrogate would make the encoder throw; it becomes U+FFFD instead.
const SURROGATE_SEUL = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

export function encoder(v) {
  return encodeURIComponent(texte(v).replace(SURROGATE_SEUL, '\ufffd'));
}

export const liens = {
  mailto(email, sujet, corps) {
    return `mailto:${encoder(email).replace(/%40/g, '@')}?subject=${encoder(sujet)}&body=${encoder(corps)}`;
  },
  whatsapp(tel, texteMessage) {
    return `https://wa.me/${telInter(tel)}?text=${encoder(texteMessage)}`;
  },
  sms(tel, texteMessage) {
    const n = telInter(tel);
    return `sms:${n ? '+' + n : ''}?&body=${encoder(texteMessage)}`;
  },
};

// The host's link-interception script sees this click and hands the address to
// the system; in a plain browser the link simply opens.
export function creerOuvrirLien(film) {
  return function ouvrirLien(url) {
    if (film) return;
    const a = document.createElement('a');
    a.href = url;
    if (/^https?:/.test(String(url))) {
      a.target = '_blank';
      a.rel = 'noopener';
    }
    document.body.appendChild(a);
    a.click();
    a.remove();
  };
}

export async function copier(t) {
  const valeur = t === null || t === undefined ? '' : String(t);
  try {
    await navigator.clipboard.writeText(valeur);
    return true;
  } catch {
    // Refused or absent: fall back to the copy command on a hidden field.
  }
  const champ = document.createElement('textarea');
  champ.value = valeur;
  champ.setAttribute('readonly', '');
  champ.style.position = 'fixed';
  champ.style.opacity = '0';
  document.body.appendChild(champ);
  champ.select();
  let ok = false;
  try {
    ok = document.execCommand('copy');
  } catch {
    ok = false;
  }
  champ.remove();
  return ok;
}
