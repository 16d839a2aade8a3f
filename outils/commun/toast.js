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

  const cacher = () => {
    clearTimeout(minuteur);
    minuteur = null;
    if (boite) boite.classList.remove('visible', 'toast-actif');
  };

  // `bouton`: { libelle, action }, one button that acts and closes the
  // message; it goes with the message, and with the next message.
  function toast(msg, duree = DUREE_TOAST, bouton = null) {
    if (film) return;
    const b = element();
    b.textContent = typo(msg);
    b.classList.toggle('toast-actif', Boolean(bouton));
    if (bouton) {
      const bt = document.createElement('button');
      bt.type = 'button';
      bt.className = 'toast-bouton';
      bt.textContent = bouton.libelle;
      bt.addEventListener('click', () => {
        cacher();
        bt.remove();
        bouton.action();
      });
      b.append(' ', bt);
    }
    b.classList.add('visible');
    clearTimeout(minuteur);
    minuteur = setTimeout(() => {
      minuteur = null;
      b.classList.remove('visible', 'toast-actif');
      b.querySelector('.toast-bouton')?.remove();
    }, duree);
  }
  // Takes that message away when it is the one shown: what it said no longer holds.
  toast.retirer = (msg) => {
    if (boite && boite.textContent === typo(msg) && boite.classList.contains('visible')) cacher();
  };
  return toast;
}
