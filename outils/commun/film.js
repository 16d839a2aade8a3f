// The demo clock: easing helpers, and `installer`, which publishes
// `window.film` for a driver outside the page that draws the demonstration
// frame by frame (`seek`) and asks where to draw the pointer (`pointeur`).
const DUREE_APPUI = 0.25;
const AVANT_GESTE = 0.05;
const TRAJET = 0.7;

export const borne = (x) => Math.min(1, Math.max(0, x));
export const doux = (x) => (x < 0.5 ? 4 * x * x * x : 1 - (2 - 2 * x) ** 3 / 2);
export const prog = (t, a, b) => borne((t - a) / (b - a));

export function tape(texte, t, debut, cps = 16) {
  const s = texte === null || texte === undefined ? '' : String(texte);
  if (!(t > debut)) return '';
  return s.slice(0, Math.floor((t - debut) * cps));
}

export function compte(de, a, t, t0, t1) {
  // A zero-length count has no middle: before t0 it has not started, else it is done.
  if (!(t1 > t0)) return t < t0 ? de : a;
  return de + (a - de) * doux(borne((t - t0) / (t1 - t0)));
}

function temps(t) {
  const n = Number(t);
  return Number.isNaN(n) ? 0 : n;
}

function premier(selecteur) {
  try {
    return document.querySelector(selecteur);
  } catch {
    return null;
  }
}

export function installer({ duree = 0, vue, etapes, rendre, gestes = [] }) {
  const fin = temps(duree);
  const liste = gestes || [];
  let dernier = null;
  let positions = null;
  let cleMesure = null;

  function seek(t) {
    const instant = Math.min(fin, Math.max(0, temps(t)));
    for (const e of document.querySelectorAll('.appuye')) e.classList.remove('appuye');
    rendre(instant);
    dernier = instant;
    for (const g of liste) {
      if (g.appui && typeof g.cible === 'string' && g.t <= instant && instant < g.t + DUREE_APPUI) {
        const e = premier(g.cible);
        if (e) e.classList.add('appuye');
      }
    }
  }

  function position(g) {
    const c = g.cible;
    if (!c) return null;
    if (typeof c !== 'string') return { x: c.x, y: c.y };
    // Measured as the page stands just before the gesture.
    seek(Math.max(0, g.t - AVANT_GESTE));
    const e = premier(c);
    if (!e) {
      console.warn('film : cible introuvable', c, g.t);
      return null;
    }
    const r = e.getBoundingClientRect();
    const dx = g.dx === undefined || g.dx === null ? 0.5 : g.dx;
    const dy = g.dy === undefined || g.dy === null ? 0.5 : g.dy;
    return { x: Math.round(r.left + r.width * dx), y: Math.round(r.top + r.height * dy) };
  }

  // Measured once per window size and font status, then reused every frame.
  function mesures() {
    const cle = `${window.innerWidth}x${window.innerHeight}:${document.fonts.status}`;
    if (positions && cle === cleMesure) return positions;
    const avant = dernier;
    positions = liste.map(position);
    cleMesure = cle;
    seek(avant === null ? 0 : avant);
    return positions;
  }

  function pointeur(t) {
    const instant = temps(t);
    const pos = mesures();
    let i = -1;
    while (i + 1 < liste.length && liste[i + 1].t <= instant) i++;
    if (i < 0) return null;
    const ici = pos[i];
    const suivant = liste[i + 1];
    if (ici && suivant && pos[i + 1]) {
      const trajet = suivant.trajet || TRAJET;
      const depart = suivant.t - trajet;
      if (instant > depart) {
        const k = doux(borne((instant - depart) / trajet));
        const la = pos[i + 1];
        return { x: Math.round(ici.x + k * (la.x - ici.x)), y: Math.round(ici.y + k * (la.y - ici.y)), appui: false };
      }
    }
    if (!ici) return null;
    return { x: ici.x, y: ici.y, appui: Boolean(liste[i].appui) && instant < liste[i].t + DUREE_APPUI };
  }

  // Frames drawn before the fonts arrived are redrawn with them, and the
  // targets measured again at the next `pointeur`.
  function apresPolices() {
    positions = null;
    cleMesure = null;
    if (dernier !== null) seek(dernier);
  }
  function guetterPolices() {
    document.fonts.ready.then(() => {
      apresPolices();
      document.fonts.addEventListener('loading', guetterPolices, { once: true });
    });
  }
  if (document.fonts.status === 'loaded') {
    document.fonts.addEventListener('loading', guetterPolices, { once: true });
  } else {
    guetterPolices();
  }

  window.film = { duree, vue, etapes, seek, pointeur };
  seek(0);
  return window.film;
}

export function creerFilm(actif) {
  return { actif, borne, doux, prog, tape, compte, installer };
}
