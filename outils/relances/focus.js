// Where the keyboard focus goes when what it was on is redrawn or goes away:
// the same control found again by its key, else the next thing to act on in
// the same panel (the next item's first control, or the panel's heading).
// The key is noted before a command and looked up after it, so this holds
// however much of the screen the command redrew.

const LISTES = '#liste-valider, #liste-devis';
const PANNEAUX = '#bandeau, section[aria-labelledby]';
const CONTROLES = 'button, a[href], input, select, textarea, [tabindex]';
// The attributes that tell a control apart from its siblings: its action,
// its item, and the answer, channel or filter it stands for.
const DISTINCTIFS = ['data-action', 'data-id', 'data-type', 'data-canal', 'data-filtre'];

const attribut = (nom, valeur) => `[${nom}="${CSS.escape(valeur)}"]`;

function selecteur(e) {
  if (e.hasAttribute('data-action')) {
    return DISTINCTIFS.filter((a) => e.hasAttribute(a)).map((a) => attribut(a, e.getAttribute(a))).join('');
  }
  if (e.matches('textarea.message[data-id]')) return `textarea.message${attribut('data-id', e.getAttribute('data-id'))}`;
  return e.id ? `#${CSS.escape(e.id)}` : null;
}

const actif = (x) => !x.disabled && !x.closest('[hidden], [inert]');
const tabulable = (x) => actif(x) && x.tabIndex >= 0;
const premierControle = (bloc) => Array.from(bloc.querySelectorAll(CONTROLES)).find(tabulable) || null;

// What is needed to find the element again, or what follows it, after a redraw.
export function cleFocus(e) {
  if (!(e instanceof HTMLElement) || e === document.body || !e.isConnected) return null;
  const liste = e.closest(LISTES);
  let item = null;
  if (liste) for (item = e; item.parentElement !== liste; item = item.parentElement);
  const suivants = [];
  for (let x = item?.nextElementSibling; x; x = x.nextElementSibling) if (x.id) suivants.push(x.id);
  const panneau = e.closest(PANNEAUX);
  return {
    element: e,
    selecteur: selecteur(e),
    liste: liste?.id ?? null,
    rang: item ? Array.prototype.indexOf.call(liste.children, item) : -1,
    suivants,
    panneau: panneau?.id ?? null,
    titre: panneau?.getAttribute('aria-labelledby') ?? null,
    selection: typeof e.selectionStart === 'number' ? [e.selectionStart, e.selectionEnd] : null,
  };
}

function cible(cle) {
  if (cle.element.isConnected && actif(cle.element)) return cle.element;
  // Looked for in its own panel first: "Réglages" is both in the banner and on the loop card.
  const panneau = cle.panneau && document.getElementById(cle.panneau);
  const meme = cle.selecteur && ((panneau && panneau.querySelector(cle.selecteur)) || document.querySelector(cle.selecteur));
  if (meme && actif(meme)) return meme;
  const liste = cle.liste && document.getElementById(cle.liste);
  if (liste) {
    for (const id of cle.suivants) {
      const x = document.getElementById(id);
      const c = x && x.parentElement === liste && premierControle(x);
      if (c) return c;
    }
    // An item with nothing after it: what now stands in its place (a shorter
    // list's next row, or what a "more" button brought in).
    const la = liste.children[cle.rang];
    const c = la && premierControle(la);
    if (c) return c;
  }
  const titre = cle.titre && document.getElementById(cle.titre);
  if (titre && actif(titre)) return titre;
  // The banner has no heading: its other control, else the page's heading.
  return (panneau && actif(panneau) && premierControle(panneau)) || document.querySelector('.titre-outil');
}

// Moves the focus only when it was lost (on the body, or on an element that
// went or was disabled): a focus that a command put elsewhere, such as into a
// window it opened, stays there.
export function rendreFocus(cle) {
  if (!cle) return;
  const a = document.activeElement;
  if (a && a !== document.body && a.isConnected && actif(a)) return;
  const c = cible(cle);
  if (!c) return;
  // Scrolling it into view at once would lay out the page in the middle of the
  // command; the frame lays it out anyway, and the control is shown then if
  // it is out of sight.
  c.focus({ preventScroll: true });
  montrerAuCadre(c);
  if (cle.selection && c.matches(cle.selecteur) && typeof c.setSelectionRange === 'function') {
    c.setSelectionRange(...cle.selection);
  }
}

function montrerAuCadre(c) {
  if (typeof requestAnimationFrame !== 'function') return;
  requestAnimationFrame(() => {
    if (document.activeElement !== c) return;
    const r = c.getBoundingClientRect();
    if (r.top < 0 || r.bottom > window.innerHeight) c.scrollIntoView({ block: 'nearest' });
  });
}

// The control a command started from, while it runs: a window opened by a
// click that gave no focus (WebKit on a button) still knows where to go back.
let enCours = null;
export const controleEnCours = () => enCours;

// Runs a command begun on `depuis` (the focused element when not given) and
// puts the focus back where the rules say.
export function garderFocus(commande, depuis = document.activeElement) {
  const cle = cleFocus(depuis);
  const avant = enCours;
  enCours = depuis;
  try {
    return commande();
  } finally {
    enCours = avant;
    rendreFocus(cle);
  }
}

// The engine shows a control reached from the keyboard at the edge of the
// window, where the sticky header covers it: once it has scrolled, the page
// moves on until the control sits just below the header.
const MARGE_ENTETE = 12;
export function montrerSousEntete(e) {
  const cible = e.target;
  if (!(cible instanceof HTMLElement) || cible.closest('.entete, #fenetre-zone')) return;
  requestAnimationFrame(() => {
    const entete = document.querySelector('.entete');
    if (!entete || document.activeElement !== cible || !cible.matches(':focus-visible')) return;
    const bas = entete.getBoundingClientRect().bottom;
    const haut = cible.getBoundingClientRect().top;
    if (haut < bas + MARGE_ENTETE) window.scrollBy(0, haut - bas - MARGE_ENTETE);
  });
}
