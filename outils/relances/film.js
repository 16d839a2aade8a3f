// The demonstration: three working days in 48 seconds, drawn frame by frame for
// a driver outside the page. Every frame starts again from the example data
// set and replays the events up to its time, so a frame depends on t alone and
// the driver may seek in any order.
import { etatExemple, remplacerEtat, totalAttente, vue, etat } from './etat.js';
import { boucle, changerJour } from './boucle.js';
import { valider, classer, repondre } from './actions.js';
import { rendre } from './rendu.js';

// `heure` is the clock time the tool records while the event runs; `frappe`
// marks the events whose new follow-ups type themselves out.
export const EVENEMENTS = [
  { t: 1.0, heure: '09:00', action: () => boucle('ouverture'), frappe: true },
  { t: 8.15, heure: '09:02', action: () => valider('v-d2-2') },
  { t: 10.75, heure: '09:03', action: () => valider('v-d1-1') },
  { t: 13.35, heure: '09:03', action: () => valider('v-d3-1') },
  { t: 16.65, heure: '07:00', action: () => changerJour(1) },
  { t: 21.15, heure: '10:14', action: () => repondre('d1', 'accepte') },
  { t: 26.15, heure: '10:20', action: () => classer('c-d4') },
  { t: 30.65, heure: '07:00', action: () => changerJour(1), frappe: true },
  { t: 35.15, heure: '08:12', action: () => valider('v-d5-1') },
  { t: 39.15, heure: '11:40', action: () => repondre('d2', 'rappeler') },
];

export const ETAPES = [
  { t: 0, titre: 'Lundi matin : 20 770 € de devis sans réponse' },
  { t: 1, titre: 'La boucle passe : 3 relances préparées, 1 devis à classer' },
  { t: 7.5, titre: 'Un geste pour valider : la relance part' },
  { t: 16.4, titre: 'Le lendemain, la boucle repasse' },
  { t: 20.8, titre: 'Mme Lefèvre accepte : le total baisse' },
  { t: 25.8, titre: 'J+23, deux relances sans réponse : on classe' },
  { t: 30.4, titre: 'Mercredi : nouvelle relance préparée (J+5)' },
  { t: 38.8, titre: 'M. Bernard veut être rappelé' },
  { t: 42, titre: "Personne n'a relancé à la main" },
];

const boutonValider = (id) => `[data-action="valider"][data-id="${id}"]`;

// Each press starts 0.15 s before the event it stands for, so the button is
// seen pressed as the state changes.
export const GESTES = [
  { t: 6.4, cible: { x: 1180, y: 860 } },
  { t: 8.0, cible: boutonValider('v-d2-2'), appui: true, trajet: 1.2 },
  { t: 10.6, cible: boutonValider('v-d1-1'), appui: true, trajet: 1.0 },
  { t: 13.2, cible: boutonValider('v-d3-1'), appui: true, trajet: 1.0 },
  { t: 16.5, cible: '#jour-plus-1', appui: true, trajet: 1.4 },
  { t: 21.0, cible: '[data-action="rep"][data-type="accepte"][data-id="d1"]', appui: true, trajet: 1.6 },
  { t: 26.0, cible: '[data-action="classer"][data-id="c-d4"]', appui: true, trajet: 1.4 },
  { t: 30.5, cible: '#jour-plus-1', appui: true, trajet: 1.4 },
  { t: 35.0, cible: boutonValider('v-d5-1'), appui: true, trajet: 1.4 },
  { t: 39.0, cible: '[data-action="rep"][data-type="rappeler"][data-id="d2"]', appui: true, trajet: 1.4 },
  { t: 41.5, cible: null },
];

export const DUREE = 48;
const PREMIERE_FRAPPE = 0.3; // s after the event
const ENTRE_FRAPPES = 0.7; // s between two typed items
const CPS = 150; // characters per second
const DEBUT_COMPTE = 0.1; // s after the change
const FIN_COMPTE = 1.4;

// Times built from tenths would otherwise land a hair off the frame they name
// (1 + 0.3 + 0.7 × 3 is not 3.4 in binary): keep them to the millisecond.
const ms = (s) => Math.round(s * 1000) / 1000;

// Replays the events up to t on a fresh example set; gives the last typing and
// the last change, the only ones a frame shows.
function rejouer(t) {
  remplacerEtat(etatExemple(Elv.DATE_FILM));
  vue.total = null;
  vue.frappe = new Map();
  vue.cachees = new Set();
  vue.heure = '09:00';
  let frappe = null;
  let changement = null;
  for (const ev of EVENEMENTS) {
    if (ev.t > t) break;
    vue.heure = ev.heure;
    const avant = totalAttente();
    const presents = new Set(etat.aValider.map((i) => i.id));
    ev.action();
    const apres = totalAttente();
    if (apres !== avant) changement = { t: ev.t, de: avant, a: apres };
    if (ev.frappe) {
      const ids = etat.aValider
        .filter((i) => i.type === 'relance' && !presents.has(i.id))
        .map((i) => i.id);
      frappe = { t: ev.t, ids };
    }
  }
  return { frappe, changement };
}

function taper(t, frappe) {
  frappe.ids.forEach((id, k) => {
    const debut = ms(frappe.t + PREMIERE_FRAPPE + ENTRE_FRAPPES * k);
    if (t < debut) {
      vue.cachees.add(id);
      return;
    }
    // A later day's pass may have pruned it, done, long after its typing.
    const item = etat.aValider.find((i) => i.id === id);
    if (!item) return;
    const longueur = String(item.texte ?? '').length;
    // The small allowance keeps a count that lands on a whole number there.
    const n = Math.floor((t - debut) * CPS + 1e-6);
    if (n < longueur) vue.frappe.set(id, n);
  });
  const fin = ms(frappe.t + PREMIERE_FRAPPE + ENTRE_FRAPPES * frappe.ids.length);
  if (t < fin) {
    for (const i of etat.aValider) if (i.type === 'classer' && !i.fait) vue.cachees.add(i.id);
  }
}

export function rendreFilm(t) {
  const { frappe, changement } = rejouer(t);
  if (frappe) taper(t, frappe);
  if (changement && t < ms(changement.t + FIN_COMPTE)) {
    vue.total = Elv.film.compte(changement.de, changement.a, t,
      ms(changement.t + DEBUT_COMPTE), ms(changement.t + FIN_COMPTE));
  }
  rendre();
  window.scrollTo(0, 0);
  const journal = document.getElementById('journal');
  if (journal) journal.scrollTop = 0;
}

export function installerFilm() {
  return Elv.film.installer({
    duree: DUREE,
    vue: 'bureau',
    etapes: ETAPES.map((e) => ({ ...e })),
    rendre: rendreFilm,
    gestes: GESTES,
  });
}
