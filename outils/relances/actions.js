// What the user's gestures do to the state. The state operations below change
// the record only; the screen runs them through `agir`, which saves and redraws.
import {
  etat, CANAUX, LIBELLES_REPONSE, sauver, jour, heure, devisPar, totalAttente, noter, nouvelId,
} from './etat.js';
import { boucle } from './boucle.js';
import { rendre, animerTotal, rendreValider, rendreDevis } from './rendu.js';
import { ouvrirDevis } from './fenetres.js';

// Days by which "Plus tard" and "Garder 7 jours de plus" push a quote back.
const REPORT_RELANCE = 2;
const REPORT_CLASSER = 7;

export function agir(operation) {
  const avant = totalAttente();
  if (operation) operation();
  sauver();
  rendre();
  animerTotal(avant, totalAttente());
}

const euros = (d) => Elv.euros(d.montant, false);
const ouvert = (id) => etat.aValider.find((it) => it.id === id && !it.fait);

export function lienEnvoi(d, canal, texte) {
  if (canal === 'email') {
    if (!d.email) return undefined;
    return Elv.liens.mailto(d.email, 'Devis ' + (d.numero ?? '') + ' : ' + (d.objet ?? ''), texte);
  }
  if (!d.tel) return undefined;
  return canal === 'sms' ? Elv.liens.sms(d.tel, texte) : Elv.liens.whatsapp(d.tel, texte);
}

// A basic shape only: something, "@", a domain with a dot, no blank.
export const adresseValide = (email) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(String(email ?? ''));

// The link to send a follow-up by, or why there is none: the quote lacks the
// address or number its channel needs, or holds one that would open the user's
// messaging with no recipient ("abc", "12").
export function preparerEnvoi(d, canal, texte) {
  const client = d.client ?? '';
  if (canal === 'email') {
    if (!d.email) return { ok: false, raison: "Pas d'adresse e-mail pour " + client + ' : ajoutez-la ou choisissez WhatsApp / SMS.' };
    if (!adresseValide(d.email)) {
      return { ok: false, raison: 'Adresse e-mail incorrecte pour ' + client + ' (« ' + d.email + ' ») : corrigez-la ou choisissez WhatsApp / SMS.' };
    }
  } else {
    if (!d.tel) return { ok: false, raison: 'Pas de numéro de téléphone pour ' + client + " : ajoutez-le ou choisissez l'e-mail." };
    if (!Elv.telValide(d.tel)) {
      return { ok: false, raison: 'Numéro de téléphone incorrect pour ' + client + ' (« ' + d.tel + ' ») : '
        + "corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail." };
    }
  }
  return { ok: true, lien: lienEnvoi(d, canal, texte) };
}

export function valider(id) {
  const it = ouvert(id);
  if (!it || it.type !== 'relance') return false;
  const d = devisPar(it.devisId);
  if (!d) return false;
  const envoi = preparerEnvoi(d, it.canal, it.texte);
  if (!envoi.ok) {
    Elv.toast(envoi.raison);
    ouvrirDevis(d.id);
    return false;
  }
  Elv.ouvrirLien(envoi.lien);
  const J = jour();
  const h = heure();
  if (!Array.isArray(d.relances)) d.relances = [];
  d.relances.push({ n: it.n, jour: J, heure: h, canal: it.canal });
  it.fait = { jour: J, heure: h, action: 'envoi', canal: it.canal };
  noter('envoi', 'Relance ' + it.n + ' envoyée à ' + d.client + ' (' + (CANAUX[it.canal] ?? it.canal) + ').');
  return true;
}

export function plusTard(id) {
  const it = etat.aValider.find((x) => x.id === id);
  if (!it) return;
  etat.aValider = etat.aValider.filter((x) => x !== it);
  const d = devisPar(it.devisId);
  if (!d) return;
  const classer = it.type === 'classer';
  d.reporteJusqu = Elv.ajouterJours(jour(), classer ? REPORT_CLASSER : REPORT_RELANCE);
  noter('boucle', (classer
    ? 'Devis de ' + d.client + ' gardé encore 7 jours'
    : 'Relance de ' + d.client + ' reportée')
    + " (jusqu'au " + Elv.dateCourte(d.reporteJusqu) + ').');
}

export function classer(id) {
  const it = ouvert(id);
  if (!it) return;
  const d = devisPar(it.devisId);
  if (!d) return;
  const J = jour();
  d.statut = 'classe';
  d.reponse = { jour: J };
  it.fait = { jour: J, heure: heure(), action: 'classe' };
  noter('reponse', d.client + ' : classé sans suite après J+' + Elv.ecartJours(d.dateEnvoi, J)
    + ' (' + euros(d) + " retirés de l'attente).");
}

export function repondre(devisId, type) {
  const d = devisPar(devisId);
  if (!d || !(type === 'attente' || Object.hasOwn(LIBELLES_REPONSE, type))) return;
  const attendait = d.statut === 'attente';
  d.statut = type;
  d.reponse = { jour: jour() };
  etat.aValider = etat.aValider.filter((it) => it.devisId !== d.id || it.fait);
  if (type === 'attente') {
    delete d.reponse;
    noter('boucle', d.client + ' : remis en attente.');
  } else if (attendait) {
    noter('reponse', d.client + ' : ' + LIBELLES_REPONSE[type] + '. ' + euros(d) + ' de moins en attente.');
  }
}

// The three light changes: saved at once, with only their own panel redrawn
// (none for the text, so the caret stays where the user is typing).
export function changerCanal(id, canal) {
  const it = etat.aValider.find((x) => x.id === id);
  if (!it || !Object.hasOwn(CANAUX, canal)) return;
  it.canal = canal;
  sauver();
  rendreValider();
}

export function changerTexte(id, texte) {
  const it = etat.aValider.find((x) => x.id === id);
  if (!it) return;
  it.texte = texte;
  sauver();
}

export function changerFiltre(code) {
  etat.filtre = code;
  sauver();
  rendreDevis();
}

// A sending day after the current day (simulated days included): the quote
// cannot have been sent yet, and the list would show it at "J+-3".
export const apresAujourdhui = (dateEnvoi, J = jour()) => Elv.ecartJours(J, dateEnvoi) > 0;

// What the quote form refuses before anything is saved: an amount that does not
// read, a negative one, a sending day still to come.
export function verifierDevis({ montant, dateEnvoi }, J = jour()) {
  if (!Number.isFinite(montant)) return { ok: false, raison: 'Montant illisible : écrivez par exemple 2400 ou 2 400,50.' };
  if (montant < 0) return { ok: false, raison: 'Montant négatif : indiquez le montant du devis, par exemple 2 400.' };
  if (apresAujourdhui(dateEnvoi, J)) {
    return { ok: false, raison: "Date d'envoi à venir : indiquez le jour où le devis a été envoyé, au plus tard le "
      + Elv.dateNum(J) + '.' };
  }
  return { ok: true };
}

const propre = (v) => (v == null ? '' : String(v).trim());

function champsDevis(f) {
  return {
    numero: propre(f.numero),
    client: propre(f.client),
    objet: propre(f.objet),
    montant: Elv.arrondi(f.montant),
    dateEnvoi: f.dateEnvoi,
    email: propre(f.email),
    tel: propre(f.tel),
    canal: f.canal,
  };
}

// The form's fields: client, numero, objet, montant (a number), dateEnvoi, email, tel, canal.
export function ajouterDevis(f) {
  const d = { id: nouvelId(), ...champsDevis(f), statut: 'attente', relances: [] };
  etat.devis.push(d);
  noter('boucle', 'Devis ajouté : ' + d.client + ' (' + euros(d) + ').');
  boucle('ouverture');
  return d;
}

export function modifierDevis(id, f) {
  const d = devisPar(id);
  if (!d) return;
  Object.assign(d, champsDevis(f));
  boucle('ouverture');
}

// The confirmation is the form's; this only removes.
export function supprimerDevis(id) {
  etat.devis = etat.devis.filter((d) => d.id !== id);
  etat.aValider = etat.aValider.filter((it) => it.devisId !== id);
}

// The form has already checked r1 < r2 < arret.
export function sauverReglages({ signature, r1, r2, arret }) {
  Object.assign(etat.reglages, { signature: propre(signature), r1, r2, arret });
  boucle('ouverture');
}
