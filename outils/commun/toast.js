// The short message at the bottom of the screen: one element for the page's
// life, one hiding timer at a time.
import { typo } from './texte.js';

export const DUREE_TOAST = 4200;

export function creerToast(film) {
  let zone = null;
  let boite = null;
  let minuteur = null;

  function element() {
    if (!boite) {
      zone = document.createElement('div');
      zone.className = 'toast-zone';
      boite = document.createElement('div');
      boite.className = 'toast';
      boite.setAttribute('role', 'status');
      boite.setAttribute('aria-live', 'polite');
      zone.appendChild(boite);
    }
    // Put back if a redraw of the body took it away.
    if (!zone.isConnected) document.body.appendChild(zone);
    return boite;
  }

  function toast(msg, duree = DUREE_TOAST) {
    if (film) return;
    const b = element();
    b.textContent = typo(msg);
    b.classList.add('visible');
    clearTimeout(minuteur);
    minuteur = setTimeout(() => {
      minuteur = null;
      b.classList.remove('visible');
    }, duree);
  }
  // Takes that message away when it is the one shown: what it said no longer holds.
  toast.retirer = (msg) => {
    if (!boite || boite.textContent !== typo(msg) || !boite.classList.contains('visible')) return;
    clearTimeout(minuteur);
    minuteur = null;
    boite.classList.remove('visible');
  };
  return toast;
}
