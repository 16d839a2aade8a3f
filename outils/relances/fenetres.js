// The one modal window and the windows of the tool: quote form, call-back,
// dated copies, settings and help. Closing never saves: what was typed is lost on purpose.
import { etat, CANAUX, LIBELLES_REPONSE, devisPar, jour, etatExemple, enSimulation } from './etat.js';
import {
  enregistrerDevis, supprimerDevis, enregistrerReglages, repondre, copiesAutomatiques, restaurerCopie,
} from './commandes.js';
import { cleFocus, rendreFocus, controleEnCours } from './focus.js';
import { partiePdf, brancherPdf } from './formulaire-pdf.js';
import {
  rediger, sujet, defautModele, etape, CHAMPS_MODELE, VARIABLES,
} from './redaction.js';

const esc = (v) => Elv.esc(v);
const zone = () => document.getElementById('fenetre-zone');

// Where the focus goes back to. A window opened from another window (import
// from the menu) keeps the first one's, since the menu's own button is gone.
let retour = null;
// The page behind an open window, made inert: no focus, click or reading
// reaches it. The toasts stay outside, so that a refusal is still read.
let isoles = [];
// Counts the windows opened and closed, so that a page made inert late is
// made so only for the window still open.
let isolement = 0;

function isoler() {
  for (const e of isoles) e.inert = false;
  isoles = Array.from(document.body.children).filter((e) => e !== zone() && !e.inert
    && e.tagName !== 'SCRIPT' && !e.classList.contains('toast-zone'));
  for (const e of isoles) e.inert = true;
}

function liberer() {
  isolement += 1;
  for (const e of isoles) e.inert = false;
  isoles = [];
}

// A new window makes the page inert in the task after the frame that shows
// it: every element of a long page is restyled for it, which would hold the
// window back by as long, and nothing of it shows. Until then the veil takes
// the pointer, the focus is in the window, Tab goes round inside it and
// aria-modal keeps readers there. A window that replaces another finds the
// page inert already.
function isolerApresImage() {
  if (isoles.length) return;
  const tour = ++isolement;
  requestAnimationFrame(() => setTimeout(() => {
    if (tour === isolement && zone().querySelector('.fenetre')) isoler();
  }, 0));
}

// Every window says it during a simulation: the settings, quotes or files
// changed there go with the copy.
const NOTE_SIMULATION = "Simulation en cours : ce que vous changez ici sera oublié au retour à aujourd'hui.";

export function ouvrirFenetre(titre, corps, brancher) {
  const actif = document.activeElement;
  if (!zone().contains(actif)) retour = cleFocus(actif && actif !== document.body ? actif : controleEnCours());
  const note = enSimulation() ? `<p class="discret note-simulation">${esc(Elv.typo(NOTE_SIMULATION))}</p>` : '';
  zone().innerHTML = '<div class="voile" data-fermer="1"><div class="fenetre" role="dialog" aria-modal="true" aria-labelledby="fenetre-titre">'
    + `<div class="fenetre-tete"><h2 class="titre-section" id="fenetre-titre">${titre}</h2>`
    + '<button type="button" class="fermer" data-fermer="1" aria-label="Fermer">×</button></div>'
    + `${note}${corps}</div></div>`;
  isolerApresImage();
  const fenetre = zone().querySelector('.fenetre');
  if (brancher) brancher(fenetre);
  const premier = fenetre.querySelector('input, textarea, select, button:not(.fermer)') || fenetre.querySelector('.fermer');
  premier.focus();
  return fenetre;
}

// The focus, once the page behind is inert, could still leave the window for
// the browser's own controls: Tab and Shift+Tab go round inside it instead.
export function tabulerDansFenetre(e) {
  const fenetre = zone().querySelector('.fenetre');
  if (!fenetre) return;
  const arrets = Array.from(fenetre.querySelectorAll('button, a[href], input, select, textarea, [tabindex]'))
    .filter((x) => !x.disabled && x.tabIndex >= 0 && x.getClientRects().length > 0);
  if (arrets.length === 0) return;
  const a = document.activeElement;
  const dedans = fenetre.contains(a);
  if (e.shiftKey && (!dedans || a === arrets[0])) {
    e.preventDefault();
    arrets.at(-1).focus();
  } else if (!e.shiftKey && (!dedans || a === arrets.at(-1))) {
    e.preventDefault();
    arrets[0].focus();
  }
}

export function fermerFenetre() {
  // The focus and the caret leave the window before it goes: WebKit would
  // keep the caret where the window's markup was, at the end of the page, and
  // scroll there to show it at the next key.
  const a = document.activeElement;
  if (a instanceof HTMLElement && zone().contains(a)) a.blur();
  const choix = window.getSelection();
  if (choix && choix.rangeCount > 0 && zone().contains(choix.anchorNode)) choix.removeAllRanges();
  zone().innerHTML = '';
  liberer();
  const cle = retour;
  retour = null;
  rendreFocus(cle);
}

// A long import or restore shows how far it is, once it has taken this long.
const PROGRES_APRES_MS = 500;
export const BARRE = '<progress class="progres" max="100" value="0" hidden></progress>';

// The progress callback of the commands, drawing into the window's bar.
export function progresDans(fenetre, libelle) {
  return (part, ecoule) => {
    const barre = fenetre.querySelector('.progres');
    if (!barre || ecoule < PROGRES_APRES_MS) return;
    barre.hidden = false;
    barre.setAttribute('aria-label', libelle);
    barre.value = Math.round(part * 100);
  };
}

export const champ = (libelle, controle) => `<label class="champ"><span>${libelle}</span>${controle}</label>`;
const ligne = (...champs) => `<div class="grille-champs">${champs.join('')}</div>`;
const saisie = (attributs, valeur) => `<input ${attributs} value="${esc(valeur)}">`;
const ACTIONS_FIN = '<button type="button" class="bouton" data-fermer="1">Annuler</button>'
  + '<button type="submit" class="bouton bouton-plein">Enregistrer</button>';

export function ouvrirDevis(id) {
  const existant = id === undefined || id === null ? null : devisPar(id);
  if (!existant && id !== undefined && id !== null) return;
  const d = existant || { client: '', numero: '', objet: '', montant: '', dateEnvoi: jour(), email: '', tel: '', canal: 'email', salutation: '' };
  const options = Object.keys(CANAUX).map((c) => `<option value="${c}"${d.canal === c ? ' selected' : ''}>`
    + `${esc(Elv.majuscule(CANAUX[c]))}</option>`).join('');
  const corps = '<form class="formulaire" id="form-devis">'
    + ligne(
      champ('Client', saisie('name="client" type="text" required placeholder="Mme Martin"', d.client)),
      champ('N° du devis', saisie('name="numero" type="text" placeholder="D-2026-050"', d.numero)),
    )
    + champ('Objet', saisie('name="objet" type="text" required placeholder="Pose d\'une cuisine"', d.objet))
    + ligne(
      champ('Montant (€)', saisie('name="montant" type="text" inputmode="decimal" required placeholder="2 400"', d.montant ?? '')),
      champ('Envoyé le', saisie('name="dateEnvoi" type="date" required', d.dateEnvoi)),
    )
    + ligne(
      champ('E-mail', saisie('name="email" type="email"', d.email)),
      champ('Téléphone', saisie('name="tel" type="tel"', d.tel)),
    )
    + ligne(
      champ('Relancer par', `<select name="canal">${options}</select>`),
      champ("Formule d'appel", saisie('name="salutation" type="text" placeholder="Madame Durand"', d.salutation ?? '')),
    )
    // After the fields: the window's focus goes to the client's, as before.
    + partiePdf(d)
    + (existant && existant.reponse ? champ(`Note sur la réponse${LIBELLES_REPONSE[existant.statut] ? ` (${esc(LIBELLES_REPONSE[existant.statut])})` : ''}`,
      saisie('name="note" type="text" placeholder="trop cher, début des travaux en mars…"', existant.reponse.note ?? '')) : '')
    + (existant ? envoyees(existant) : '')
    + '<div class="actions">'
    + (existant && existant.statut === 'attente'
      && !etat.aValider.some((it) => it.devisId === existant.id && !it.fait && it.type !== 'classer')
      ? `<button type="button" class="bouton" data-action="relancer" data-id="${esc(existant.id)}">Relancer maintenant</button>` : '')
    + (existant ? '<button type="button" class="bouton" data-action="supprimer-devis">Supprimer</button>' : '')
    + ACTIONS_FIN + '</div></form>';

  ouvrirFenetre(existant ? 'Modifier le devis' : 'Ajouter un devis envoyé', corps, (fenetre) => {
    const form = fenetre.querySelector('form');
    const piece = brancherPdf(fenetre, d);
    // Reached only once the browser's own validation has passed.
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const f = new FormData(form);
      const champs = {
        client: f.get('client'),
        numero: f.get('numero'),
        objet: f.get('objet'),
        montant: f.get('montant'),
        dateEnvoi: f.get('dateEnvoi'),
        email: f.get('email'),
        tel: f.get('tel'),
        canal: f.get('canal'),
        salutation: f.get('salutation'),
        ...(f.has('note') ? { note: f.get('note') } : {}),
      };
      if (enregistrerDevis(existant ? existant.id : null, champs, piece()).ok) fermerFenetre();
    });
    // The follow-up itself is the page's click delegation; the form goes, as
    // what it shows is no longer current.
    const relancer = fenetre.querySelector('[data-action="relancer"]');
    if (relancer) relancer.addEventListener('click', () => fermerFenetre());
    const supprimer = fenetre.querySelector('[data-action="supprimer-devis"]');
    if (supprimer) {
      supprimer.addEventListener('click', () => {
        if (supprimerDevis(existant.id)) fermerFenetre();
      });
    }
  });
}

// What was sent, newest first, as it went.
function envoyees(d) {
  const liste = Array.isArray(d.relances) ? d.relances.slice().reverse() : [];
  if (!liste.length) return '';
  const ligneEnvoi = (r) => '<li><div class="envoi-tete">'
    + esc(`Relance ${r.n ?? ''} · ${r.jour ? Elv.dateCourte(r.jour) : ''}${r.heure ? ' à ' + Elv.heure(r.heure) : ''}`
      + (r.canal ? ` · ${Object.hasOwn(CANAUX, r.canal) ? CANAUX[r.canal] : r.canal}` : ''))
    + '</div>' + (typeof r.texte === 'string' ? `<div class="envoi-texte">${esc(r.texte)}</div>` : '') + '</li>';
  return `<div class="champ"><span>Relances envoyées</span><ul class="envois">${liste.map(ligneEnvoi).join('')}</ul></div>`;
}

// "À rappeler": the day to call back (a week from now unless changed) and a note.
export function ouvrirRappel(id) {
  const d = devisPar(id);
  if (!d) return;
  const corps = '<form class="formulaire" id="form-rappel">'
    + ligne(
      champ('Rappeler le', saisie(`name="rappel" type="date" required min="${esc(jour())}"`, Elv.ajouterJours(jour(), 7))),
      champ('Note (facultatif)', saisie('name="note" type="text" placeholder="après 18 h, le soir"', '')),
    )
    + `<div class="actions">${ACTIONS_FIN}</div></form>`;
  ouvrirFenetre(esc(`À rappeler : ${d.client ?? ''}`), corps, (fenetre) => {
    const form = fenetre.querySelector('form');
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const f = new FormData(form);
      fermerFenetre();
      repondre(id, 'rappeler', { rappel: f.get('rappel'), note: f.get('note') });
    });
  });
}

export const quandCopie = (c) => Elv.dateMoyenne(c.jour) + ' à ' + Elv.heure(c.heure);

// The host's dated copies, newest first; one is restored through the same path
// as a chosen backup file, after the user agrees.
export async function ouvrirCopies() {
  const copies = (await copiesAutomatiques()) || [];
  const ligneCopie = (c) => `<button type="button" class="bouton" data-copie="${esc(c.nom)}">`
    + `${esc(quandCopie(c))} · ${c.devis === null ? 'illisible' : esc(c.devis + ' devis')}</button>`;
  const corps = '<div class="formulaire">'
    + '<p class="discret">Copies faites chaque jour et avant chaque import, restauration ou effacement.</p>'
    + (copies.length
      ? `<div class="menu-liste">${copies.map(ligneCopie).join('')}</div>`
      : '<p>Aucune sauvegarde automatique pour l\'instant.</p>')
    + '</div>';
  ouvrirFenetre('Sauvegardes automatiques', corps, (fenetre) => {
    fenetre.addEventListener('click', async (e) => {
      const b = e.target.closest('[data-copie]');
      const copie = b && copies.find((c) => c.nom === b.getAttribute('data-copie'));
      if (!copie) return;
      if (!window.confirm('Remplacer vos données par la sauvegarde du ' + quandCopie(copie) + ' ?')) return;
      if ((await restaurerCopie(copie.nom)) && fenetre.isConnected) fermerFenetre();
    });
  });
}

const DELAIS = [['r1', '1re relance (jours)', 1, 60], ['r2', '2e relance (jours)', 2, 90], ['arret', 'Arrêt (jours)', 3, 120]];

const ETAPES = [[1, '1re relance'], [2, '2e relance']];
const CHOIX_CANAL = [['', 'Celui du devis'], ...Object.keys(CANAUX).map((c) => [c, Elv.majuscule(CANAUX[c])])];

// The quote the preview drafts for: a real waiting one, or the example's.
function devisApercu() {
  return etat.devis.find((d) => d.statut === 'attente') || etatExemple(jour()).devis[0];
}

// One step's editor: its channel, the e-mail's subject and text, the short text.
function editeurEtape([n, titre]) {
  const e = etape(n);
  const m = (etat.reglages.modeles && etat.reglages.modeles[e]) || {};
  const c = (etat.reglages.canaux && etat.reglages.canaux[e]) || '';
  const options = CHOIX_CANAL.map(([v, l]) => `<option value="${v}"${v === c ? ' selected' : ''}>${esc(l)}</option>`).join('');
  const texte = (champ, lignes, indice) => champ === 'sujet'
    ? saisie(`name="${e}-sujet" type="text" data-etape="${e}" data-champ="sujet" placeholder="${esc(indice)}"`, m.sujet ?? '')
    : `<textarea name="${e}-${champ}" rows="${lignes}" data-etape="${e}" data-champ="${champ}" placeholder="${esc(indice)}">`
      + `\n${esc(m[champ] ?? '')}</textarea>`;
  return `<fieldset class="etape" data-etape="${e}"><legend>${esc(titre)}</legend>`
    + champ('Envoyer par', `<select name="canal-${e}">${options}</select>`)
    + champ("Objet de l'e-mail", texte('sujet', 1, 'Devis {numero} : {objet}'))
    + champ("Texte de l'e-mail", texte('email', 6, 'Vide : les formulations proposées'))
    + champ('Texte court (WhatsApp, SMS)', texte('court', 3, 'Vide : les formulations proposées'))
    + `<div class="apercu" data-apercu="${e}" aria-live="polite"></div>`
    + `<button type="button" class="bouton bouton-petit" data-revenir="${e}">Revenir aux formulations proposées</button>`
    + '</fieldset>';
}

// The wordings as typed in the form.
function modelesDuFormulaire(form) {
  const modeles = {};
  for (const [n] of ETAPES) {
    const e = etape(n);
    modeles[e] = {};
    for (const champ of Object.keys(CHAMPS_MODELE)) modeles[e][champ] = form.elements[`${e}-${champ}`].value;
  }
  return modeles;
}

// The text that the field being written gives for a real quote, or its fault.
function apercu(form, e, champ) {
  const zoneApercu = form.querySelector(`[data-apercu="${e}"]`);
  const modeles = modelesDuFormulaire(form);
  const brut = modeles[e][champ];
  const defaut = defautModele(brut);
  if (defaut) {
    zoneApercu.className = 'apercu apercu-erreur';
    zoneApercu.textContent = Elv.typo(Elv.majuscule(defaut) + '.');
    return;
  }
  const reglages = { ...etat.reglages, signature: form.elements.signature.value, modeles };
  const d = devisApercu();
  const n = e === 'r2' ? 2 : 1;
  const canal = champ === 'court' ? 'sms' : 'email';
  zoneApercu.className = 'apercu';
  zoneApercu.textContent = (champ === 'court' ? 'Aperçu (WhatsApp, SMS) pour ' : 'Aperçu (e-mail) pour ') + (d.client ?? '') + '\n\n'
    + (champ === 'court' ? '' : 'Objet : ' + sujet(d, n, reglages) + '\n\n') + rediger(d, n, { reglages, canal });
}

export function ouvrirReglages() {
  const r = etat.reglages;
  const variables = Object.entries(VARIABLES).map(([v, sens]) => `<b>{${v}}</b> ${esc(sens)}`).join(', ');
  const corps = '<form class="formulaire" id="form-reglages">'
    + champ('Signature des relances', '<textarea name="signature" rows="3" placeholder="Prénom Nom&#10;Entreprise · téléphone">'
      + `\n${esc(r.signature)}</textarea>`)
    + ligne(...DELAIS.map(([nom, libelle, min, max]) => champ(libelle,
      saisie(`name="${nom}" type="number" min="${min}" max="${max}" step="1"`, r[nom] ?? ''))))
    + '<p class="discret">Les jours se comptent depuis la date d\'envoi du devis. Les relances déjà préparées '
    + 'que vous n\'avez pas modifiées sont réécrites.</p>'
    + `<p class="discret variables">Vos formulations, pour chaque relance (vides : les formulations proposées). Variables : ${variables}.</p>`
    + ETAPES.map(editeurEtape).join('')
    + `<div class="actions">${ACTIONS_FIN}</div></form>`;
  ouvrirFenetre('Réglages de la boucle', corps, (fenetre) => {
    const form = fenetre.querySelector('form');
    for (const [n] of ETAPES) apercu(form, etape(n), 'email');
    form.addEventListener('input', (e) => {
      const t = e.target;
      if (t.dataset && t.dataset.etape) apercu(form, t.dataset.etape, t.dataset.champ === 'court' ? 'court' : t.dataset.champ);
      else if (t.name === 'signature') for (const [n] of ETAPES) apercu(form, etape(n), 'email');
    });
    form.addEventListener('click', (e) => {
      const b = e.target.closest('[data-revenir]');
      if (!b) return;
      const etapeVidee = b.getAttribute('data-revenir');
      for (const champ of Object.keys(CHAMPS_MODELE)) form.elements[`${etapeVidee}-${champ}`].value = '';
      apercu(form, etapeVidee, 'email');
    });
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      const f = new FormData(form);
      const [r1, r2, arret] = DELAIS.map(([nom]) => (f.get(nom) === '' ? 0 : Number(f.get(nom))));
      const canaux = Object.fromEntries(ETAPES.map(([n]) => [etape(n), f.get(`canal-${etape(n)}`) || null]));
      if (enregistrerReglages({
        signature: f.get('signature'), r1, r2, arret, modeles: modelesDuFormulaire(form), canaux,
      }).ok) fermerFenetre();
    });
  });
}

// The guide, written once (docs/aide.md) and put into the page at build time.
// Only the program knows where its data folder is; the online page leaves it out.
export function ouvrirAide() {
  const texte = document.getElementById('aide-texte');
  ouvrirFenetre('Aide', `<div class="aide">${texte ? texte.innerHTML : ''}</div>`, (fenetre) => {
    const dossier = window.elvHote && window.elvHote.dossier;
    const ici = fenetre.querySelector('.aide-dossier');
    if (!ici || typeof dossier !== 'string' || !dossier) return;
    ici.querySelector('code').textContent = dossier;
    ici.hidden = false;
  });
}
