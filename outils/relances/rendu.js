// The screen as a pure picture of the state: each panel is rebuilt whole, as one
// markup text, from the state and the display overlay. Nothing is kept between
// draws but the running count of the total, so a new count can stop it.
import {
  etat, vue, CANAUX, LIBELLES_REPONSE, LIBELLES_STATUT,
  jour, totalAttente, devisPar, montantDe, htmlJournal,
} from './etat.js';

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

export function rendre() {
  rendreBandeau();
  rendreTotal();
  rendreBoucle();
  rendreJournal();
  rendreValider();
  rendreDevis();
}

export function rendreBandeau() {
  const b = el('bandeau');
  if (etat.exemple) {
    b.innerHTML = '<span class="tampon-exemple">Exemple, données fictives</span>'
      + "<span>Ces devis servent à essayer l'outil.</span>"
      + (Elv.FILM ? '' : '<button type="button" class="bouton-texte" data-action="vider">Effacer l\'exemple et commencer</button>');
    b.hidden = false;
  } else if (!etat.reglages.signature) {
    b.innerHTML = `<span>${esc(Elv.typo("Ajoutez votre signature pour qu'elle termine chaque relance :"))}</span>`
      + '<button type="button" class="bouton-texte" data-action="reglages">Réglages</button>';
    b.hidden = false;
  } else {
    b.hidden = true;
    b.innerHTML = '';
  }
}

export function rendreTotal() {
  const J = jour();
  el('total').textContent = euros(vue.total != null ? Math.round(vue.total) : totalAttente());
  annoncerTotal();

  let W = 0;
  let R = 0;
  let rappeler = 0;
  let acceptes = 0;
  for (const d of etat.devis) {
    if (d.statut === 'attente') {
      W++;
      if (nbRelances(d) > 0) R++;
    } else if (d.statut === 'rappeler') {
      rappeler += montantDe(d);
    } else if (d.statut === 'accepte' && ageReponse(d, J) <= 30) {
      acceptes += montantDe(d);
    }
  }
  el('total-sous').innerHTML = W === 0
    ? 'Aucun devis en attente.'
    : `<b>${W}</b> ${Elv.pluriel(W, 'devis envoyé', 'devis envoyés')} sans réponse`
      + (R > 0 ? `, dont ${R} déjà ${Elv.pluriel(R, 'relancé', 'relancés')}` : '') + '.';
  el('repartition').innerHTML = `<div><dt>À rappeler</dt><dd>${esc(euros(rappeler))}</dd></div>`
    + `<div><dt>Acceptés (30 jours)</dt><dd>${esc(euros(acceptes))}</dd></div>`;
}

// The pass's own journal lines are the ones of type "boucle" that say "Passage".
function dernierPassage() {
  for (let i = etat.journal.length - 1; i >= 0; i--) {
    const e = etat.journal[i];
    if (e.type === 'boucle' && String(e.texte ?? '').includes('Passage')) return e;
  }
  return null;
}

export function rendreBoucle() {
  const J = jour();
  const decalage = etat.decalage || 0;
  el('aujourdhui').innerHTML = esc(Elv.majuscule(Elv.dateLongue(J)))
    + (decalage ? `<span class="sr-texte">, </span><span class="simule">jour simulé, +${esc(decalage)}\u00a0j</span>` : '');
  const r = etat.reglages;
  el('regles').innerHTML = [
    [r.r1, '1re relance préparée'],
    [r.r2, '2e relance préparée'],
    [r.arret, 'on arrête, à classer'],
  ].map(([n, texte]) => `<div class="regle"><b>J+${esc(n)}</b><span>${texte}</span></div>`).join('');
  const e = dernierPassage();
  el('dernier-passage').textContent = e
    ? `Dernier passage : ${e.jour === J ? "aujourd'hui" : Elv.dateCourte(e.jour)} à ${Elv.heure(e.heure)}. Prochain : demain matin.`
    : "La boucle passe à l'ouverture, puis chaque matin.";
  el('jour-zero').disabled = decalage === 0;
}

export const JOURNAL_VISIBLE = 40;

export function rendreJournal() {
  const j = etat.journal;
  if (j.length === 0) {
    el('journal').innerHTML = '<li><time></time><span class="discret">Rien pour l\'instant.</span></li>';
    return;
  }
  const lignes = [];
  for (let i = j.length - 1; i >= Math.max(0, j.length - JOURNAL_VISIBLE); i--) {
    const e = j[i];
    lignes.push(`<li class="j-${esc(e.type)}"><time>${esc(Elv.dateCourte(e.jour))}<br>${esc(Elv.heure(e.heure))}</time>`
      + `<span>${htmlJournal(e)}</span></li>`);
  }
  el('journal').innerHTML = lignes.join('');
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
  const phrase = v.fait.action === 'classe'
    ? `Devis de ${qui} classé sans suite`
    : `Relance ${esc(v.n)} envoyée à ${qui} par ${esc(libelleCanal(v.fait.canal))}`;
  return `<div class="fait" id="${esc(v.id)}"><span>${Elv.typo(phrase)}</span>`
    + `<span class="quand">${esc(Elv.heure(v.fait.heure))}</span></div>`;
}

function proposition(v, d, J) {
  const N = nbRelances(d);
  const phrase = `Envoyé le ${Elv.dateCourte(d.dateEnvoi)}, ${N} ${Elv.pluriel(N, 'relance', 'relances')} sans réponse. `
    + "La boucle s'arrête ici : on le classe ?";
  const id = esc(v.id);
  return `<article class="brouillon classer carte" id="${id}">${tete(d)}`
    + `<p class="brouillon-sous"><span class="statut statut-alerte">${jPlus(d, J)}</span><span>${esc(Elv.typo(phrase))}</span></p>`
    + '<div class="brouillon-actions">'
    + `<button type="button" class="bouton bouton-encre" data-action="classer" data-id="${id}"${pour('Classer sans suite', d)}>Classer sans suite</button>`
    + `<button type="button" class="bouton bouton-petit" data-action="plus-tard" data-id="${id}"${pour('Garder 7 jours de plus', d)}>Garder 7 jours de plus</button>`
    + '</div></article>';
}

const NOTE_ENVOI = 'Ouvre votre messagerie : rien ne part sans vous.';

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
    + '<div class="brouillon-actions">'
    + `<button type="button" class="bouton bouton-plein" data-action="valider" data-id="${id}"${pour(valider, d)}>${esc(valider)}</button>`
    + `<button type="button" class="bouton bouton-petit" data-action="plus-tard" data-id="${id}"${pour('Plus tard', d)}>Plus tard</button>`
    + `<span class="note-envoi">${esc(Elv.typo(NOTE_ENVOI))}</span>`
    + '</div></article>';
}

export function rendreValider() {
  const J = jour();
  const ouverts = etat.aValider.filter((v) => !v.fait).length;
  el('nb-valider').textContent = ouverts > 0 ? `· ${ouverts} en attente de votre accord` : '';

  const montres = etat.aValider.filter((v) => !dansEnsemble(vue.cachees, v.id));
  const liste = el('liste-valider');
  if (montres.length === 0) {
    liste.innerHTML = '<div class="vide carte"><span class="manuscrit">Rien à valider pour l\'instant.</span>'
      + (etat.devis.length > 0
        ? 'La boucle repasse demain matin.'
        : 'Ajoutez vos devis envoyés (bouton « + Devis ») ou importez un tableau (menu Fichier).')
      + '</div>';
    return;
  }
  const parties = [];
  for (const v of montres) {
    const d = devisPar(v.devisId);
    if (!d) continue;
    if (v.fait) parties.push(fait(v, d));
    else if (v.type === 'classer') parties.push(proposition(v, d, J));
    else parties.push(relance(v, d, J));
  }
  liste.innerHTML = parties.join('');
  if (!Elv.FILM) ajusterHauteurs(liste.querySelectorAll('textarea.message'));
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

export function ajusterHauteur(zone) {
  zone.style.height = 'auto';
  zone.style.height = `${Math.min(zone.scrollHeight + 4, HAUTEUR_MAX)}px`;
}

// Same sizing for many areas, with one layout for all instead of one per area.
function ajusterHauteurs(zones) {
  for (const z of zones) z.style.height = 'auto';
  const hauteurs = Array.from(zones, (z) => Math.min(z.scrollHeight + 4, HAUTEUR_MAX));
  zones.forEach((z, i) => { z.style.height = `${hauteurs[i]}px`; });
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

function ligneDevis(d, J, courte, ecart) {
  const id = esc(d.id);
  const N = nbRelances(d);
  const reponses = d.statut === 'attente'
    ? Object.keys(LIBELLES_REPONSE).map((t) => {
      const libelle = Elv.majuscule(LIBELLES_REPONSE[t]);
      return `<button type="button" class="bouton bouton-reponse" data-action="rep" `
        + `data-type="${t}" data-id="${id}"${pour(libelle, d)}>${esc(libelle)}</button>`;
    }).join('')
    : `<button type="button" class="bouton-texte" data-action="rep" data-type="attente" data-id="${id}"${pour('Remettre en attente', d)}>Remettre en attente</button>`;
  return `<div class="devis-ligne${estClos(d) ? ' clos' : ''}" id="devis-${id}">`
    + `<div><div class="qui"><button type="button" data-action="editer" data-id="${id}">${esc(d.client)}</button>`
    + `<span class="num">${esc(d.numero)}</span></div><div class="objet">${esc(d.objet)}</div></div>`
    + `<div class="montant">${esc(euros(montantDe(d)))}</div>`
    + `<div class="infos"><span>${esc(courte(d.dateEnvoi))}, <span class="jours">J+${esc(ecart(d.dateEnvoi))}</span></span>`
    + `<span class="points" role="img" title="${N} relance(s)" aria-label="${N} relance(s) envoyée(s)">`
    + `<i class="${N >= 1 ? 'plein' : ''}"></i><i class="${N >= 2 ? 'plein' : ''}"></i></span>${pilule(d)}</div>`
    + `<div class="reponses">${reponses}</div></div>`;
}

export function rendreDevis() {
  const J = jour();
  const code = etat.filtre || 'cours';
  const connu = Object.hasOwn(FILTRES, code);
  el('filtres').innerHTML = Object.entries(FILTRES).map(([c, f]) => `<button type="button" class="filtre" data-action="filtre" `
    + `data-filtre="${c}" aria-pressed="${connu && c === code}">${f.libelle}</button>`).join('');

  const montre = (connu ? FILTRES[code] : FILTRES.cours).montre;
  const courte = memo(Elv.dateCourte);
  const ecart = memo((jourEnvoi) => Elv.ecartJours(jourEnvoi, J));
  const cle = (d) => String(d.dateEnvoi ?? '');
  const liste = etat.devis.filter((d) => montre(d, J)).sort((a, b) => (cle(a) < cle(b) ? -1 : cle(a) > cle(b) ? 1 : 0));
  el('liste-devis').innerHTML = liste.length === 0
    ? '<div class="vide"><span class="manuscrit">Aucun devis ici.</span>'
      + (etat.devis.length > 0 ? 'Changez de filtre.' : 'Ajoutez un devis ou importez un tableau.') + '</div>'
    : liste.map((d) => ligneDevis(d, J, courte, ecart)).join('');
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

export function animerTotal(de, a) {
  if (cadre) cancelAnimationFrame(cadre);
  cadre = 0;
  if (de === a || matchMedia('(prefers-reduced-motion: reduce)').matches) {
    vue.total = null;
    rendreTotal();
    return;
  }
  const debut = performance.now();
  // The count starts from the old figure at once, not from the new total drawn by rendre.
  vue.total = de;
  rendreTotal();
  const pas = (t) => {
    const k = Math.min(1, Math.max(0, (t - debut) / DUREE_COMPTE));
    // The kit's curve, the same as the demo's counts.
    vue.total = de + (a - de) * Elv.film.doux(k);
    rendreTotal();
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
