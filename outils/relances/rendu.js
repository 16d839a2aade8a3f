// The screen as a pure picture of the state: each panel is drawn from the state
// and the display overlay, as markup. An action redraws only the pieces it
// touched (rendreChange): the items and quote rows of the quotes it names, and
// the small panels whose markup changed; every piece is the same markup a
// whole redraw (rendre) gives, put into the lists by listes.js. The two long
// lists show their first pieces and a button for the next ones. Kept between
// draws: how far each list is shown, and the running count of the total.
import {
  etat, vue, CANAUX, LIBELLES_REPONSE, LIBELLES_STATUT,
  jour, totalAttente, devisPar, itemPar, itemsDe, montantDe, htmlJournal, enSimulation, aUnPdf,
} from './etat.js';
import { REPORT_CLASSER } from './actions.js';
import { avecPieces } from './pieces.js';
import { poser, cles } from './listes.js';
import { garderFocus } from './focus.js';
import { AVIS } from './brouillons.js';
import { apresImage } from './image.js';

const PILULES = { attente: 'statut-stylo', accepte: 'statut-encre', refuse: 'statut-gris', rappeler: 'statut-contour', classe: 'statut-gris' };

// Status code → label and pill class; the label is also the CSV export's status.
export const STATUTS = Object.fromEntries(
  Object.keys(PILULES).map((code) => [code, { libelle: LIBELLES_STATUT[code], classe: PILULES[code] }]),
);

const CLOS = new Set(['accepte', 'refuse', 'classe']);
export const estClos = (d) => CLOS.has(d.statut);

// Days from an answer record to the current day; NaN when there is none.
const ageReponse = (d, J) => (d.reponse ? Elv.ecartJours(d.reponse.jour, J) : NaN);

// Filter code → chip label and the quotes it shows, in the order of the chips.
export const FILTRES = {
  cours: { libelle: 'En cours', montre: (d, J) => !estClos(d) || ageReponse(d, J) <= 7 },
  attente: { libelle: 'En attente', montre: (d) => d.statut === 'attente' },
  rappeler: { libelle: 'À rappeler', montre: (d) => d.statut === 'rappeler' },
  clos: { libelle: 'Clos', montre: estClos },
  tous: { libelle: 'Tous', montre: () => true },
};

const esc = (v) => Elv.esc(v);
const el = (id) => document.getElementById(id);
const euros = (n) => Elv.euros(n, false);
const jPlus = (d, J) => `J+${esc(Elv.ecartJours(d.dateEnvoi, J))}`;
const nbRelances = (d) => (Array.isArray(d.relances) ? d.relances.length : 0);
const libelleCanal = (c) => (Object.hasOwn(CANAUX, c) ? CANAUX[c] : String(c ?? ''));

// The overlay's maps may come as Map/Set or as plain object/array.
function dansCarte(carte, id) {
  if (!carte) return undefined;
  if (carte instanceof Map) return carte.get(id);
  return Object.hasOwn(carte, id) ? carte[id] : undefined;
}
function dansEnsemble(ens, id) {
  if (!ens) return false;
  return typeof ens.has === 'function' ? ens.has(id) : Array.isArray(ens) && ens.includes(id);
}

// How many open items and quote rows show before "Afficher les N suivants",
// and how many more each press shows.
export const PAGE_VALIDER = 20;
export const PAGE_DEVIS = 100;
const montres = { valider: PAGE_VALIDER, devis: PAGE_DEVIS };

// Small panels are written only when their markup changed; a whole redraw
// writes them all.
const ecrits = new Map();
function ecrire(id, html, force) {
  if (!force && ecrits.get(id) === html) return;
  ecrits.set(id, html);
  el(id).innerHTML = html;
}

export function rendre() {
  const page = el('page');
  page.classList.remove('en-chargement');
  page.removeAttribute('aria-busy');
  garderFocus(() => {
    ecrits.clear();
    rendreBandeau();
    rendreTotal();
    rendreBoucle();
    rendreJournal(true);
    rendreValider();
    rendreDevis();
  });
}

// After an action that touched these items and quotes (ids): their pieces,
// the counts, the total and the journal; the rest stays as drawn.
export function rendreChange({ items = [], devis = [] } = {}) {
  const touches = { items: new Set(items), devis: new Set(devis) };
  garderFocus(() => {
    lacherFocus(touches);
    rendreBandeau();
    rendreTotal();
    rendreBoucle();
    rendreJournal();
    dessinerValider(touches);
    dessinerDevis(touches.devis);
  });
}

// The button of a piece about to be redrawn lets go of the focus before
// anything changes. Taken away with its piece, it would have the engine
// restyle the half-drawn page only to move the focus off it, then restyle it
// once more when the focus is given back. A text area keeps it: leaving one
// writes what was typed.
function lacherFocus(touches) {
  const a = document.activeElement;
  if (!(a instanceof HTMLButtonElement)) return;
  const piece = a.closest('#liste-valider > [id], #liste-devis > [id]');
  if (!piece) return;
  const redessinee = piece.parentElement.id === 'liste-devis'
    ? touches.devis.has(piece.id.slice('devis-'.length))
    : touches.items.has(piece.id) || touches.devis.has(itemPar(piece.id)?.devisId);
  if (redessinee) a.blur();
}

// "Afficher les N suivants" of one list ("valider" or "devis").
export function afficherSuivants(liste) {
  if (liste !== 'valider' && liste !== 'devis') return;
  montres[liste] += liste === 'valider' ? PAGE_VALIDER : PAGE_DEVIS;
  garderFocus(() => (liste === 'valider' ? dessinerValider({ items: new Set(), devis: new Set() }) : dessinerDevis(new Set())));
}

function boutonSuivants(liste, reste, pas) {
  const n = Math.min(reste, pas);
  return `<button type="button" class="bouton bouton-petit suivants" data-action="suivants" data-liste="${liste}">`
    + `${Elv.pluriel(n, 'Afficher le suivant', `Afficher les ${n} suivants`)}</button>`;
}

const TEXTE_SIMULATION = "Jours simulés : rien n'est enregistré ni envoyé. "
  + "« Revenir à aujourd'hui » rend vos devis tels qu'ils étaient.";

export function rendreBandeau() {
  const b = el('bandeau');
  if (enSimulation()) {
    ecrire('bandeau', '<span class="tampon-exemple">Simulation</span>'
      + `<span>${esc(Elv.typo(TEXTE_SIMULATION))}</span>`);
    b.hidden = false;
  } else if (etat.exemple) {
    ecrire('bandeau', '<span class="tampon-exemple">Exemple, données fictives</span>'
      + "<span>Ces devis servent à essayer l'outil.</span>"
      + (Elv.FILM ? '' : '<button type="button" class="bouton-texte" data-action="vider">Effacer l\'exemple et commencer</button>'));
    b.hidden = false;
  } else if (!etat.reglages.signature) {
    ecrire('bandeau', `<span>${esc(Elv.typo("Ajoutez votre signature pour qu'elle termine chaque relance :"))}</span>`
      + '<button type="button" class="bouton-texte" data-action="reglages">Réglages</button>');
    b.hidden = false;
  } else {
    b.hidden = true;
    ecrire('bandeau', '');
  }
}

// The figure alone, as each frame of the count draws it.
// `attente`: the waiting total when the caller has just summed it.
function rendreChiffre(attente) {
  const t = euros(vue.total != null ? Math.round(vue.total) : attente ?? totalAttente());
  const total = el('total');
  if (total.textContent !== t) total.textContent = t;
}

export function rendreTotal() {
  const J = jour();
  let somme = 0;
  let enAttente = 0;
  let dejaRelances = 0;
  let rappeler = 0;
  let acceptes = 0;
  for (const d of etat.devis) {
    if (d.statut === 'attente') {
      somme += montantDe(d);
      enAttente++;
      if (nbRelances(d) > 0) dejaRelances++;
    } else if (d.statut === 'rappeler') {
      rappeler += montantDe(d);
    } else if (d.statut === 'accepte' && ageReponse(d, J) <= 30) {
      acceptes += montantDe(d);
    }
  }
  ecrire('total-sous', enAttente === 0
    ? 'Aucun devis en attente.'
    : `<b>${enAttente}</b> ${Elv.pluriel(enAttente, 'devis envoyé', 'devis envoyés')} sans réponse`
      + (dejaRelances > 0 ? `, dont ${dejaRelances} déjà ${Elv.pluriel(dejaRelances, 'relancé', 'relancés')}` : '') + '.');
  ecrire('repartition', `<div><dt>À rappeler</dt><dd>${esc(euros(rappeler))}</dd></div>`
    + `<div><dt>Acceptés (30 jours)</dt><dd>${esc(euros(acceptes))}</dd></div>`);
  rendreChiffre(somme);
  annoncerTotal();
}

const HEURE = /^([01]\d|2[0-3]):[0-5]\d$/;

// The day and time of the last pass, as the pass keeps them. A record kept
// before the time was falls back on the newest line written by a pass itself:
// only those are markup, and they open on the bold "Passage" (a client or a
// postponement may say "Passage" too).
function dernierPassage() {
  const { derniereBoucle: jourPasse, derniereBoucleHeure: heurePasse } = etat;
  if (jourPasse && typeof heurePasse === 'string' && HEURE.test(heurePasse)) return { jour: jourPasse, heure: heurePasse };
  for (let i = etat.journal.length - 1; i >= 0; i--) {
    const e = etat.journal[i];
    if (e.type === 'boucle' && e.html === true && String(e.texte ?? '').startsWith('<b>Passage')) return e;
  }
  return null;
}

export function rendreBoucle() {
  const J = jour();
  const decalage = etat.decalage || 0;
  ecrire('aujourdhui', esc(Elv.majuscule(Elv.dateLongue(J)))
    + (decalage ? `<span class="sr-texte">, </span><span class="simule">jour simulé, +${esc(decalage)}\u00a0j</span>` : ''));
  const r = etat.reglages;
  ecrire('regles', [
    [r.r1, '1re relance préparée'],
    [r.r2, '2e relance préparée'],
    [r.arret, 'on arrête, à classer'],
  ].map(([n, texte]) => `<div class="regle"><b>J+${esc(n)}</b><span>${texte}</span></div>`).join(''));
  const e = dernierPassage();
  ecrire('dernier-passage', esc(e
    ? `Dernier passage : ${e.jour === J ? "aujourd'hui" : Elv.dateCourte(e.jour)} à ${Elv.heure(e.heure)}. Prochain : demain matin.`
    : "La boucle passe à l'ouverture, puis chaque matin."));
  el('jour-zero').disabled = decalage === 0 && !enSimulation();
}

export const JOURNAL_VISIBLE = 40;

// Lines already shown are kept as they are, keyed by their markup: a new
// line comes in at the top and the oldest leaves, instead of forty lines
// rebuilt and styled again at each action. `tout` rebuilds them all.
export function rendreJournal(tout) {
  const j = etat.journal;
  const cle = cles();
  const lignes = [];
  for (let i = j.length - 1; i >= Math.max(0, j.length - JOURNAL_VISIBLE); i--) {
    const e = j[i];
    const html = `<li class="j-${esc(e.type)}"><time>${esc(Elv.dateCourte(e.jour))}<br>${esc(Elv.heure(e.heure))}</time>`
      + `<span>${htmlJournal(e)}</span></li>`;
    lignes.push({ cle: cle(html), html });
  }
  if (lignes.length === 0) {
    lignes.push({ cle: '!vide', html: '<li><time></time><span class="discret">Rien pour l\'instant.</span></li>' });
  }
  poser(el('journal'), lignes, !tout && (() => true));
}

// The accessible name of a button repeated on every item: its text, then the
// client, so that a reader hears which quote it acts on.
const pour = (texte, d) => ` aria-label="${esc(`${texte}, ${d.client ?? ''}`)}"`;

function tete(d) {
  return `<div class="brouillon-tete"><span class="qui">${esc(d.client)}</span>`
    + `<span class="quoi">${esc(d.objet)}</span><span class="combien">${esc(euros(montantDe(d)))}</span></div>`;
}

function fait(v, d) {
  const qui = `<b>${esc(d.client)}</b>`;
  const phrase = v.fait.action === 'classe' ? `Devis de ${qui} classé sans suite`
    : v.fait.action === 'appel' ? `Appel à ${qui}`
      : `Relance ${esc(v.n)} envoyée à ${qui} par ${esc(libelleCanal(v.fait.canal))}`;
  return `<div class="fait" id="${esc(v.id)}"><span>${Elv.typo(phrase)}</span>`
    + `<span class="quand">${esc(Elv.heure(v.fait.heure))}</span></div>`;
}

const GARDER = `Garder ${REPORT_CLASSER} jours de plus`;

function proposition(v, d, J) {
  const N = nbRelances(d);
  const phrase = `Envoyé le ${Elv.dateCourte(d.dateEnvoi)}, ${N} ${Elv.pluriel(N, 'relance', 'relances')} sans réponse. `
    + "La boucle s'arrête ici : on le classe ?";
  const id = esc(v.id);
  return `<article class="brouillon classer carte" id="${id}">${tete(d)}`
    + `<p class="brouillon-sous"><span class="statut statut-alerte">${jPlus(d, J)}</span><span>${esc(Elv.typo(phrase))}</span></p>`
    + '<div class="brouillon-actions">'
    + `<button type="button" class="bouton bouton-encre" data-action="classer" data-id="${id}"${pour('Classer sans suite', d)}>Classer sans suite</button>`
    + `<button type="button" class="bouton bouton-petit" data-action="plus-tard" data-id="${id}"${pour(GARDER, d)}>${GARDER}</button>`
    + boutonRelancer(d, 'bouton bouton-petit')
    + '</div></article>';
}

const NOTE_ENVOI = 'Ouvre votre messagerie : rien ne part sans vous.';

// "Relancer maintenant" for a quote; the demonstration shows the screen as it
// always was, without it.
function boutonRelancer(d, classe) {
  if (Elv.FILM) return '';
  return `<button type="button" class="${classe}" data-action="relancer" data-id="${esc(d.id)}"${pour('Relancer maintenant', d)}>`
    + 'Relancer maintenant</button>';
}

// A call-back due: the number to call, the note, and the answers once called.
function rappel(v, d, J) {
  const id = esc(v.id);
  const note = d.reponse && d.reponse.note ? `<p class="note-reponse">${esc(Elv.typo(d.reponse.note))}</p>` : '';
  const reponses = ['accepte', 'refuse'].map((t) => {
    const libelle = Elv.majuscule(LIBELLES_REPONSE[t]);
    return `<button type="button" class="bouton bouton-petit" data-action="rep" data-type="${t}" data-id="${esc(d.id)}"${pour(libelle, d)}>${esc(libelle)}</button>`;
  }).join('');
  return `<article class="brouillon rappel carte" id="${id}">${tete(d)}`
    + `<p class="brouillon-sous"><span class="statut statut-contour">À rappeler</span>`
    + `<span class="appel">${esc(Elv.typo(`Rappeler ${d.client ?? ''} — ${Elv.telAffiche(d.tel)}`))}</span>`
    + `<span class="jours">${jPlus(d, J)}</span></p>${note}`
    + '<div class="brouillon-actions">'
    + `<button type="button" class="bouton bouton-plein" data-action="valider" data-id="${id}"${pour('Appeler', d)}>Appeler</button>`
    + `<button type="button" class="bouton bouton-petit" data-action="plus-tard" data-id="${id}"${pour('Plus tard', d)}>Plus tard</button>`
    + reponses + '</div></article>';
}

function relance(v, d, J) {
  const id = esc(v.id);
  const valider = `Valider et envoyer par ${libelleCanal(v.canal)}`;
  const puces = Object.keys(CANAUX).map((c) => `<button type="button" class="canal" data-action="canal" data-id="${id}" `
    + `data-canal="${c}" aria-pressed="${v.canal === c}">${esc(Elv.majuscule(CANAUX[c]))}</button>`).join('');
  // The line break after the opening tag protects a text that starts with one.
  const message = Elv.FILM
    ? `<div class="message message-film" aria-label="Message">${texteMessage(v)}</div>`
    : `<textarea class="message" data-id="${id}" aria-label="${esc(`Message pour ${d.client ?? ''} (modifiable)`)}">\n${esc(v.texte)}</textarea>`;
  return `<article class="brouillon carte" id="${id}">${tete(d)}`
    + `<div class="brouillon-sous"><span class="statut statut-stylo">Relance ${esc(v.n)}</span>`
    + `<span>envoyé le ${esc(Elv.dateCourte(d.dateEnvoi))}, <span class="jours">${jPlus(d, J)}</span></span>`
    + `<div class="canaux" role="group" aria-label="Canal d'envoi">${puces}</div></div>`
    + message
    + (Object.hasOwn(AVIS, v.avis) ? `<p class="avis-brouillon" role="note">${esc(Elv.typo(AVIS[v.avis]))}</p>` : '')
    + '<div class="brouillon-actions">'
    + `<button type="button" class="bouton bouton-plein" data-action="valider" data-id="${id}"${pour(valider, d)}>${esc(valider)}</button>`
    + `<button type="button" class="bouton bouton-petit" data-action="plus-tard" data-id="${id}"${pour('Plus tard', d)}>Plus tard</button>`
    + `<span class="note-envoi">${esc(Elv.typo(NOTE_ENVOI))}</span>`
    + '</div></article>';
}

export function rendreValider() {
  garderFocus(() => dessinerValider(null));
}

// The items shown: in stored order, every done item of the day and the first
// open ones (as many as the list shows), less the demo's hidden ones and those
// whose quote is gone. `touches` (item ids and quote ids) keeps every other
// piece on screen as it is; null draws the whole list.
function dessinerValider(touches) {
  const J = jour();
  let ouverts = 0;
  for (const v of etat.aValider) if (!v.fait) ouverts++;
  const nb = ouverts > 0 ? `· ${ouverts} en attente de votre accord` : '';
  if (el('nb-valider').textContent !== nb) el('nb-valider').textContent = nb;

  const liste = el('liste-valider');
  const cle = cles();
  const voulues = [];
  let visibles = 0;
  let caches = 0;
  let sansDevis = 0;
  for (const v of etat.aValider) {
    // Past the open items drawn, a page of them counted is all the button
    // tells; the done ones further on are still drawn.
    if (!v.fait && visibles >= montres.valider && caches >= PAGE_VALIDER) continue;
    if (dansEnsemble(vue.cachees, v.id)) continue;
    const d = devisPar(v.devisId);
    if (!d) {
      sansDevis++;
      continue;
    }
    if (!v.fait) {
      if (visibles >= montres.valider) {
        caches++;
        continue;
      }
      visibles++;
    }
    voulues.push({
      cle: cle(v.id),
      id: v.id,
      devisId: v.devisId,
      get html() {
        if (v.fait) return fait(v, d);
        if (v.type === 'classer') return proposition(v, d, J);
        return v.type === 'rappel' ? rappel(v, d, J) : relance(v, d, J);
      },
    });
  }
  if (voulues.length === 0 && caches === 0) {
    // No piece at all: the empty block, as before the items list was long.
    const vide = sansDevis ? '' : '<div class="vide carte"><span class="manuscrit">Rien à valider pour l\'instant.</span>'
      + (etat.devis.length > 0
        ? 'La boucle repasse demain matin.'
        : 'Ajoutez vos devis envoyés (bouton « + Devis ») ou importez un tableau (menu Fichier).')
      + '</div>';
    if (vide) voulues.push({ cle: '!vide', html: vide });
  }
  if (caches > 0) voulues.push({ cle: '!suivants', html: boutonSuivants('valider', caches, PAGE_VALIDER), toujours: true });
  const garder = touches && ((p) => !p.toujours && !touches.items.has(p.id) && !touches.devis.has(p.devisId));
  const neufs = poser(liste, voulues, garder);
  if (!Elv.FILM) {
    const zones = [];
    for (const e of neufs) {
      if (e.matches('textarea.message')) zones.push(e);
      else zones.push(...e.querySelectorAll('textarea.message'));
    }
    // The cards a click brings in are measured after the click's frame, like
    // a key's area; a whole draw is measured before its first picture.
    if (touches) mesurerApresImage(zones);
    else ajusterHauteurs(zones);
  }
}

// The demo's message: the whole text, invisible, keeps the card at its final size
// while the typed part shows over it.
export function texteMessage(v) {
  const texte = String(v.texte ?? '');
  const n = dansCarte(vue.frappe, v.id);
  const tape = n === undefined ? texte : texte.slice(0, Math.max(0, n));
  return `<span class="fantome" aria-hidden="true">${esc(texte)}</span><span class="frappe">${esc(tape)}</span>`;
}

const HAUTEUR_MAX = 420;

// Where the engine sizes a text area to its text itself (the stylesheet's
// `field-sizing`), no height is measured here: measuring lays out the page
// in the middle of a click, once for the new areas and once more for the
// focus. Elsewhere (WebKitGTK) the areas are measured as below.
const tailleParMoteur = typeof CSS !== 'undefined' && typeof CSS.supports === 'function'
  && CSS.supports('field-sizing', 'content');

// A key is painted before its area is measured: a measure in the middle of
// the key lays the page out, ~25 ms a key in WebKitGTK, where the frame's own
// layout costs nothing. The area keeps a spare line in its bottom padding
// (the stylesheet), so the line a key adds shows at once in that padding and
// the area grows after the frame, when its size reads for free. While the
// text grows the area only follows what overflows it; a shorter text may need
// less room, which only going through 'auto' tells.
const longueurs = new WeakMap();
const lignes = (texte) => texte.split('\n').length;
const aMesurer = new Set();
export function ajusterHauteur(zone) {
  mesurerApresImage([zone]);
}

function mesurerApresImage(zones) {
  if (tailleParMoteur || zones.length === 0) return;
  if (aMesurer.size === 0) apresImage(mesurer);
  for (const z of zones) aMesurer.add(z);
}

function mesurer() {
  const zones = Array.from(aMesurer).filter((z) => z.isConnected);
  aMesurer.clear();
  const revues = [];
  for (const zone of zones) {
    const avant = longueurs.get(zone);
    const apres = { n: zone.value.length, lignes: lignes(zone.value) };
    longueurs.set(zone, apres);
    if (!avant || apres.n < avant.n || apres.lignes < avant.lignes || !zone.style.height) revues.push(zone);
    else if (zone.scrollHeight > zone.clientHeight) zone.style.height = `${Math.min(zone.scrollHeight + 4, HAUTEUR_MAX)}px`;
  }
  ajusterHauteurs(revues);
}

// What each area was measured with: the fonts of the moment and its width. A
// face that arrives later, or another width, wraps the text otherwise and
// would leave the area too tall or cut; only those areas are measured again,
// so that nothing else is laid out anew.
const mesures = new WeakMap();
const policesPretes = () => !document.fonts || document.fonts.status === 'loaded';
export function remesurerMessages() {
  if (tailleParMoteur) return;
  const polices = policesPretes();
  const perimees = Array.from(document.querySelectorAll('textarea.message')).filter((z) => {
    const m = mesures.get(z);
    return m && ((polices && !m.polices) || m.largeur !== z.clientWidth);
  });
  if (perimees.length) ajusterHauteurs(perimees);
}

// Same sizing for many areas, with one layout for all instead of one per area:
// every size is read before any height is written. A new area has no height
// of its own yet: it needs no 'auto' first.
function ajusterHauteurs(zones) {
  if (tailleParMoteur || zones.length === 0) return;
  for (const z of zones) if (z.style.height) z.style.height = 'auto';
  const lues = Array.from(zones, (z) => ({ hauteur: Math.min(z.scrollHeight + 4, HAUTEUR_MAX), largeur: z.clientWidth }));
  const polices = policesPretes();
  zones.forEach((z, i) => {
    z.style.height = `${lues[i].hauteur}px`;
    mesures.set(z, { polices, largeur: lues[i].largeur });
  });
}

function pilule(d) {
  const N = nbRelances(d);
  if (d.statut === 'attente' && N >= 1) return `<span class="statut statut-stylo">Relancé ${N}×</span>`;
  const s = Object.hasOwn(STATUTS, d.statut) ? STATUTS[d.statut] : STATUTS.attente;
  return `<span class="statut ${s.classe}">${esc(s.libelle)}</span>`;
}

// Per-draw memo of the day forms: a long list repeats the same few hundred days.
function memo(f) {
  const vus = new Map();
  return (x) => {
    if (!vus.has(x)) vus.set(x, f(x));
    return vus.get(x);
  };
}

// The quote's PDF under its subject: its name, and where the host keeps it,
// the way to open it; dropping it is offered wherever the record names one.
function pieceDevis(d) {
  if (!aUnPdf(d)) return '';
  const id = esc(d.id);
  return `<div class="piece-devis"><span class="pdf-nom">${esc(d.pdf.nom)}</span>`
    + (avecPieces() ? `<button type="button" class="bouton-texte" data-action="ouvrir-pdf" data-id="${id}"${pour('Ouvrir le PDF', d)}>Ouvrir</button>` : '')
    + `<button type="button" class="bouton-texte" data-action="supprimer-pdf" data-id="${id}"${pour('Retirer le PDF', d)}>Retirer</button></div>`;
}

// A follow-up or a call already prepared: nothing to chase by hand.
const prepare = (d) => itemsDe(d.id).some((it) => !it.fait && it.type !== 'classer');

function ligneDevis(d, J, courte, ecart) {
  const id = esc(d.id);
  const N = nbRelances(d);
  const reponses = d.statut === 'attente'
    ? Object.keys(LIBELLES_REPONSE).map((t) => {
      const libelle = Elv.majuscule(LIBELLES_REPONSE[t]);
      return `<button type="button" class="bouton bouton-reponse" data-action="rep" `
        + `data-type="${t}" data-id="${id}"${pour(libelle, d)}>${esc(libelle)}</button>`;
    }).join('') + (prepare(d) ? '' : boutonRelancer(d, 'bouton-texte'))
    : `<button type="button" class="bouton-texte" data-action="rep" data-type="attente" data-id="${id}"${pour('Remettre en attente', d)}>Remettre en attente</button>`;
  return `<div class="devis-ligne${estClos(d) ? ' clos' : ''}" id="devis-${id}">`
    + `<div><div class="qui"><button type="button" data-action="editer" data-id="${id}">${esc(d.client)}</button>`
    + `<span class="num">${esc(d.numero)}</span></div><div class="objet">${esc(d.objet)}</div>${pieceDevis(d)}</div>`
    + `<div class="montant">${esc(euros(montantDe(d)))}</div>`
    + `<div class="infos"><span>${esc(courte(d.dateEnvoi))}, <span class="jours">J+${esc(ecart(d.dateEnvoi))}</span></span>`
    + `<span class="points" role="img" title="${N} relance(s)" aria-label="${N} relance(s) envoyée(s)">`
    + `<i class="${N >= 1 ? 'plein' : ''}"></i><i class="${N >= 2 ? 'plein' : ''}"></i></span>${pilule(d)}</div>`
    + `<div class="reponses">${reponses}</div></div>`;
}

// The quote list in its order, kept while the list itself stays the same
// (answers change no sending day). A whole redraw (an edit, the day's pass)
// sorts again only when a quote came, went, was replaced or has another
// sending day: a walk of the list costs far less than its sort.
const cleTri = (d) => String(d.dateEnvoi ?? '');
let ordre = { source: null, devis: [], dates: [], liste: [] };
function inchange() {
  const l = etat.devis;
  if (l.length !== ordre.devis.length) return false;
  for (let i = 0; i < l.length; i++) if (l[i] !== ordre.devis[i] || cleTri(l[i]) !== ordre.dates[i]) return false;
  return true;
}
function devisTries(neuf) {
  const garde = ordre.source === etat.devis && ordre.devis.length === etat.devis.length;
  if (neuf ? !inchange() : !garde) {
    const devis = etat.devis.slice();
    const liste = devis.slice().sort((a, b) => (cleTri(a) < cleTri(b) ? -1 : cleTri(a) > cleTri(b) ? 1 : 0));
    ordre = { source: etat.devis, devis, dates: devis.map(cleTri), liste };
  }
  ordre.source = etat.devis;
  return ordre.liste;
}

export function rendreDevis() {
  garderFocus(() => dessinerDevis(null));
}

// A new filter shows its list from the top.
export function rendreFiltre() {
  montres.devis = PAGE_DEVIS;
  rendreDevis();
}

// `touches` (quote ids) keeps every other row on screen as it is; null draws
// the whole list.
function dessinerDevis(touches) {
  const J = jour();
  const code = etat.filtre || 'cours';
  const connu = Object.hasOwn(FILTRES, code);
  ecrire('filtres', Object.entries(FILTRES).map(([c, f]) => `<button type="button" class="filtre" data-action="filtre" `
    + `data-filtre="${c}" aria-pressed="${connu && c === code}">${f.libelle}</button>`).join(''), !touches);

  const montre = (connu ? FILTRES[code] : FILTRES.cours).montre;
  const courte = memo(Elv.dateCourte);
  const ecart = memo((jourEnvoi) => Elv.ecartJours(jourEnvoi, J));
  const cle = cles();
  const voulues = [];
  let caches = 0;
  // Past the rows drawn, only as many as the next page are counted: the
  // button names no more.
  for (const d of devisTries(!touches)) {
    if (voulues.length >= montres.devis && caches >= PAGE_DEVIS) break;
    if (!montre(d, J)) continue;
    if (voulues.length >= montres.devis) {
      caches++;
      continue;
    }
    voulues.push({ cle: cle(d.id), id: d.id, get html() { return ligneDevis(d, J, courte, ecart); } });
  }
  if (voulues.length === 0) {
    voulues.push({
      cle: '!vide',
      html: '<div class="vide"><span class="manuscrit">Aucun devis ici.</span>'
        + (etat.devis.length > 0 ? 'Changez de filtre.' : 'Ajoutez un devis ou importez un tableau.') + '</div>',
      toujours: true,
    });
  }
  if (caches > 0) voulues.push({ cle: '!suivants', html: boutonSuivants('devis', caches, PAGE_DEVIS), toujours: true });
  poser(el('liste-devis'), voulues, touches && ((p) => !p.toujours && !touches.has(p.id)));
}

const DUREE_COMPTE = 1100;
let cadre = 0;

// The drawn figure counts frame by frame, hidden from screen readers; the
// live region beside it takes only a figure that stands, so a reader hears
// the final amount once rather than every frame, and nothing when a redraw
// leaves it as it was.
function annoncerTotal() {
  if (vue.total != null) return;
  const annonce = el('total-annonce');
  const figure = el('total').textContent;
  if (annonce && annonce.textContent !== figure) annonce.textContent = figure;
}

// Asked once: a new query at each action costs the engine more than the
// list it keeps up to date.
let sansMouvement = null;
const mouvementReduit = () => (sansMouvement ??= matchMedia('(prefers-reduced-motion: reduce)')).matches;

export function animerTotal(de, a) {
  if (cadre) cancelAnimationFrame(cadre);
  cadre = 0;
  // Every caller has just drawn the rest of the total's card: only the
  // figure changes here, until the count ends.
  if (de === a || mouvementReduit()) {
    vue.total = null;
    rendreChiffre(a);
    annoncerTotal();
    return;
  }
  const debut = performance.now();
  // The count starts from the old figure at once, not from the new total drawn by rendre.
  vue.total = de;
  rendreChiffre();
  const pas = (t) => {
    const k = Math.min(1, Math.max(0, (t - debut) / DUREE_COMPTE));
    // The kit's curve, the same as the demo's counts.
    vue.total = de + (a - de) * Elv.film.doux(k);
    rendreChiffre();
    if (k < 1) {
      cadre = requestAnimationFrame(pas);
    } else {
      cadre = 0;
      vue.total = null;
      rendreTotal();
    }
  };
  cadre = requestAnimationFrame(pas);
}
