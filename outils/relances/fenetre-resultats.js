// The results window: a few large figures, the table by step and by channel,
// and the months as an inline chart, for the period chosen at its top.
import { etat, jour, CANAUX } from './etat.js';
import {
  calculerResultats, pourcent, moisLong, moisCourt, PERIODES, PERIODE_DEFAUT, ETAPES,
} from './resultats.js';
import { exporterResultats } from './commandes.js';
import { ouvrirFenetre } from './fenetres.js';

const esc = (v) => Elv.esc(v);
const euros = (n) => Elv.euros(n, false);
const jours = (n) => Elv.nombre(n) + ' ' + Elv.pluriel(n, 'jour', 'jours');

function chiffre(libelle, grand, sous) {
  return `<div><dt>${libelle}</dt><dd><span class="grand">${esc(grand)}</span>`
    + (sous ? `<span class="sous">${esc(sous)}</span>` : '') + '</dd></div>';
}

function chiffres(r) {
  const taux = pourcent(r.acceptes.nombre, r.decides);
  return '<dl class="resultats-chiffres" id="resultats-chiffres">'
    + chiffre('Devis envoyés', String(r.envoyes.nombre), euros(r.envoyes.montant))
    + chiffre('Acceptés', String(r.acceptes.nombre), euros(r.acceptes.montant))
    + chiffre("Taux d'acceptation", taux,
      r.decides ? `${r.acceptes.nombre} sur ${r.decides} ${Elv.pluriel(r.decides, 'décidé', 'décidés')}` : 'aucun devis décidé')
    + chiffre('Délai médian de réponse', r.delaiMedian === null ? '—' : jours(r.delaiMedian), "de l'envoi à la réponse")
    + chiffre('Gagnés après une relance', String(r.apresRelance.nombre), euros(r.apresRelance.montant))
    + '</dl>';
}

function tableau(id, titre, entete, lignes) {
  const cellules = (l) => `<td>${l.decides}</td><td>${l.acceptes}</td>`
    + `<td>${esc(pourcent(l.acceptes, l.decides))}</td><td>${esc(euros(l.montant))}</td>`;
  return `<table class="resultats-tableau" id="${id}"><caption>${titre}</caption>`
    + `<thead><tr><th scope="col">${entete}</th><th scope="col">Décidés</th><th scope="col">Acceptés</th>`
    + '<th scope="col">Taux</th><th scope="col">Montant accepté</th></tr></thead><tbody>'
    + lignes.map(([libelle, l]) => `<tr><th scope="row">${esc(libelle)}</th>${cellules(l)}</tr>`).join('')
    + '</tbody></table>';
}

// The chart's frame, in the units of its view box; the drawing scales to the
// window's width and keeps its proportions.
const L = 640;
const H = 250;
const HAUT = 46; // room for the figures read on hover or focus, and the scale
const BAS = 50; // month and year labels
const COTE = 8;

const arrondi1 = (x) => Math.round(x * 10) / 10;

// Per month two bars, amount sent and amount accepted, on one scale; each
// month is a stop of the keyboard that shows its two amounts, as the pointer
// does, and says them to a screen reader.
function graphique(mois) {
  const n = mois.length;
  const pas = (L - 2 * COTE) / n;
  const largeur = Math.min(26, pas * 0.34);
  const hauteur = H - HAUT - BAS;
  const max = Math.max(0, ...mois.map((m) => m.envoye), ...mois.map((m) => m.accepte));
  const h = (v) => (max > 0 ? arrondi1((Math.max(0, v) / max) * hauteur) : 0);
  const base = HAUT + hauteur;
  const groupes = mois.map((m, i) => {
    const milieu = COTE + pas * (i + 0.5);
    const he = h(m.envoye);
    const ha = h(m.accepte);
    const dit = `${moisLong(m.mois)} : envoyé ${euros(m.envoye)}, accepté ${euros(m.accepte)}`;
    // The figures read stay inside the frame at both ends.
    const ancre = i === 0 && n > 2 ? 'start' : i === n - 1 && n > 2 ? 'end' : 'middle';
    const xLecture = ancre === 'start' ? COTE : ancre === 'end' ? L - COTE : milieu;
    const annee = i === 0 || m.mois.endsWith('-01')
      ? `<text class="annee" x="${arrondi1(milieu)}" y="${H - 6}" text-anchor="middle">${m.mois.slice(0, 4)}</text>` : '';
    return `<g class="resultats-mois" tabindex="0" role="img" aria-label="${esc(Elv.typo(dit))}" data-mois="${m.mois}">`
      + `<title>${esc(Elv.typo(dit))}</title>`
      + `<rect class="fond" x="${arrondi1(milieu - pas / 2 + 1)}" y="2" width="${arrondi1(pas - 2)}" height="${H - 4}" rx="4"/>`
      + `<rect class="barre-envoye" data-montant="${Elv.arrondi(m.envoye)}" x="${arrondi1(milieu - largeur - 1)}" y="${arrondi1(base - he)}" width="${arrondi1(largeur)}" height="${he}"/>`
      + `<rect class="barre-accepte" data-montant="${Elv.arrondi(m.accepte)}" x="${arrondi1(milieu + 1)}" y="${arrondi1(base - ha)}" width="${arrondi1(largeur)}" height="${ha}"/>`
      + `<text class="mois" x="${arrondi1(milieu)}" y="${base + 20}" text-anchor="middle">${esc(moisCourt(m.mois))}</text>${annee}`
      + `<text class="lecture" x="${arrondi1(xLecture)}" y="20" text-anchor="${ancre}">`
      + `<tspan class="lecture-envoye">${esc(euros(m.envoye))}</tspan> / <tspan class="lecture-accepte">${esc(euros(m.accepte))}</tspan></text>`
      + '</g>';
  }).join('');
  const echelle = max > 0
    ? `<line class="repere" x1="${COTE}" x2="${L - COTE}" y1="${HAUT}" y2="${HAUT}"/>`
      + `<text class="graduation" x="${COTE}" y="${HAUT - 6}">${esc(euros(max))}</text>` : '';
  const svg = `<svg class="resultats-graphique" id="resultats-graphique" viewBox="0 0 ${L} ${H}" role="group" `
    + 'aria-labelledby="resultats-graphique-titre">'
    + `${echelle}<line class="ligne-base" x1="${COTE}" x2="${L - COTE}" y1="${base}" y2="${base}"/>${groupes}</svg>`;
  const legende = '<ul class="resultats-legende"><li><i class="barre-envoye"></i>Montant envoyé</li>'
    + '<li><i class="barre-accepte"></i>Montant accepté</li></ul>';
  // The same figures as a table, for screen readers.
  const table = '<table class="sr-texte" id="resultats-mois"><caption>Montants par mois</caption>'
    + '<thead><tr><th scope="col">Mois</th><th scope="col">Montant envoyé</th><th scope="col">Montant accepté</th></tr></thead><tbody>'
    + mois.map((m) => `<tr><th scope="row">${esc(moisLong(m.mois))}</th><td>${esc(euros(m.envoye))}</td>`
      + `<td>${esc(euros(m.accepte))}</td></tr>`).join('')
    + '</tbody></table>';
  return '<figure class="resultats-figure"><figcaption id="resultats-graphique-titre">Montants envoyés et acceptés par mois'
    + '<span class="discret"> (survol ou tabulation pour les montants)</span></figcaption>'
    + `${svg}${legende}${table}</figure>`;
}

function contenu(r) {
  return chiffres(r)
    + tableau('resultats-etapes', 'Par nombre de relances', 'Étape', ETAPES.map((libelle, i) => [libelle, r.etapes[i]]))
    + tableau('resultats-canaux', 'Par canal de la dernière relance', 'Canal', r.canaux.map((c) => [CANAUX[c.canal], c]))
    + graphique(r.mois);
}

const boutons = (periode) => Object.entries(PERIODES).map(([code, libelle]) => '<button type="button" class="filtre" '
  + `data-periode="${code}" aria-pressed="${code === periode}">${libelle}</button>`).join('');

// Opens on the last twelve months; the figures are those of the state when
// the window opened or the period last changed.
export function ouvrirResultats() {
  let r = calculerResultats(etat.devis, jour(), PERIODE_DEFAUT);
  const corps = '<div class="resultats">'
    + `<div class="filtres resultats-periodes" role="group" aria-label="Période">${boutons(r.periode)}</div>`
    + '<p class="discret resultats-note">Les devis comptent selon leur date d\'envoi. '
    + 'Décidés : acceptés, refusés ou classés sans suite.</p>'
    + `<div id="resultats-contenu">${contenu(r)}</div>`
    + '<div class="actions"><button type="button" class="bouton bouton-petit" data-r="exporter">Exporter ces chiffres (CSV)</button></div>'
    + '</div>';
  ouvrirFenetre('Résultats', corps, (fenetre) => {
    fenetre.classList.add('fenetre-large');
    fenetre.addEventListener('click', (e) => {
      const b = e.target.closest('[data-periode], [data-r]');
      if (!b) return;
      if (b.hasAttribute('data-r')) {
        exporterResultats(r);
        return;
      }
      r = calculerResultats(etat.devis, jour(), b.getAttribute('data-periode'));
      for (const x of fenetre.querySelectorAll('[data-periode]')) {
        x.setAttribute('aria-pressed', String(x.getAttribute('data-periode') === r.periode));
      }
      fenetre.querySelector('#resultats-contenu').innerHTML = contenu(r);
    });
  });
}
