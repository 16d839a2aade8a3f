// What the user's gestures do to the state. The state operations below change
// the record only; the screen runs them through `agir`, which saves and redraws.
import {
  etat, CANAUX, LIBELLES_REPONSE, sauver, jour, heure, devisPar, totalAttente, noter, nouvelId,
} from './etat.js';
import { boucle } from './boucle.js';
import { noterEnvoi } from './registre.js';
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

export function valider(id) {
  const it = ouvert(id);
  if (!it || it.type !== 'relance') return false;
  const d = devisPar(it.devisId);
  if (!d) return false;
  const lien = lienEnvoi(d, it.canal, it.texte);
  if (!lien) {
    Elv.toast(it.canal === 'email'
      ? 'Pas d\'adresse e-mail pour ' + d.client + ' : ajoutez-la ou choisissez WhatsApp / SMS.'
      : 'Pas de numéro de téléphone pour ' + d.client + " : ajoutez-le ou choisissez l'e-mail.");
    ouvrirDevis(d.id);
    return false;
  }
  Elv.ouvrirLien(lien);
  noterEnvoi();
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
