// What the user's gestures do to the state. These operations change the record
// in memory only and say what happened; the commands (commandes.js) save,
// redraw and tell the user.
import {
  etat, CANAUX, LIBELLES_REPONSE, jour, heure, devisPar, itemPar, ouvertPar, itemsDe, retirerItems, noter, nouvelId, aUnPdf,
} from './etat.js';

export { aUnPdf };
import { boucle, preparerRelance } from './boucle.js';
import { sujet, defautModele, etape, CHAMPS_MODELE } from './redaction.js';
import { suivreDevis, suivreReglages, suivreCanal } from './brouillons.js';

// Days by which "Plus tard" and "Garder 7 jours de plus" push a quote back.
const REPORT_RELANCE = 2;
export const REPORT_CLASSER = 7;

const euros = (d) => Elv.euros(d.montant, false);
const propre = (v) => (v == null ? '' : String(v).trim());
const ouvert = ouvertPar;

export const sujetCourriel = (d) => 'Devis ' + (d.numero ?? '') + ' : ' + (d.objet ?? '');

// `objetMail`: the e-mail's subject, "Devis N : objet" unless given.
export function lienEnvoi(d, canal, texte, objetMail) {
  if (canal === 'email') {
    if (!d.email) return undefined;
    return Elv.liens.mailto(d.email, objetMail ?? sujetCourriel(d), texte);
  }
  if (!d.tel) return undefined;
  return canal === 'sms' ? Elv.liens.sms(d.tel, texte) : Elv.liens.whatsapp(d.tel, texte);
}

// A basic shape only: something, "@", a domain with a dot, no blank.
export const adresseValide = (email) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(String(email ?? ''));

// The link to send a follow-up by, or why there is none: the quote lacks the
// address or number its channel needs ("email", "numero"), or holds one that
// would open the user's messaging with no recipient ("abc", "12":
// "emailIncorrect", "numeroIncorrect").
export function preparerEnvoi(d, canal, texte, objetMail) {
  if (canal === 'email') {
    if (!d.email) return { ok: false, raison: 'email' };
    if (!adresseValide(d.email)) return { ok: false, raison: 'emailIncorrect' };
  } else {
    if (!d.tel) return { ok: false, raison: 'numero' };
    if (!Elv.telValide(d.tel)) return { ok: false, raison: 'numeroIncorrect' };
  }
  return { ok: true, lien: lienEnvoi(d, canal, texte, objetMail) };
}

// A call-back opens the telephone with the quote's number.
export function preparerAppel(d) {
  if (!d.tel) return { ok: false, raison: 'numero' };
  if (!Elv.telValide(d.tel)) return { ok: false, raison: 'numeroIncorrect' };
  return { ok: true, lien: 'tel:+' + Elv.telInter(d.tel) };
}

// Gives the link to open, or why there is none (see preparerEnvoi; the quote
// comes with it, and nothing is recorded). On success, also what annuler
// needs to take the validation back.
export function valider(id) {
  const it = ouvert(id);
  if (!it || (it.type !== 'relance' && it.type !== 'rappel')) return { ok: false, raison: 'inconnu' };
  const d = devisPar(it.devisId);
  if (!d) return { ok: false, raison: 'inconnu' };
  const appel = it.type === 'rappel';
  const envoi = appel ? preparerAppel(d) : preparerEnvoi(d, it.canal, it.texte, sujet(d, it.n));
  if (!envoi.ok) return { ...envoi, devis: d };
  const { lien } = envoi;
  const J = jour();
  const h = heure();
  const annulation = { item: it, devis: d };
  if (appel) {
    if (d.reponse) d.reponse.appele = J;
    it.fait = { jour: J, heure: h, action: 'appel' };
    noter('envoi', 'Appel à ' + d.client + ' (' + Elv.telAffiche(d.tel) + ').');
  } else {
    if (!Array.isArray(d.relances)) d.relances = [];
    // As sent: the text and channel of this follow-up, whatever comes after.
    annulation.relance = { n: it.n, jour: J, heure: h, canal: it.canal, texte: it.texte };
    d.relances.push(annulation.relance);
    it.fait = { jour: J, heure: h, action: 'envoi', canal: it.canal };
    noter('envoi', 'Relance ' + it.n + ' envoyée à ' + d.client + ' (' + (CANAUX[it.canal] ?? it.canal) + ').');
  }
  annulation.ligne = etat.journal.at(-1);
  // An e-mail for a quote with its PDF goes with it, when the host can attach it.
  if (!appel && it.canal === 'email' && aUnPdf(d)) {
    return { ok: true, lien, annulation, piece: { id: d.id, adresse: d.email, sujet: sujet(d, it.n), texte: it.texte } };
  }
  return { ok: true, lien, annulation };
}

// Takes a validation back: the item is due again, the follow-up (or the call)
// leaves the quote and the journal line goes. Gives whether it did; nothing
// happens once the record has been replaced meanwhile.
export function annuler(annulation) {
  const { item: it, devis: d, relance, ligne } = annulation || {};
  if (!it || !it.fait || devisPar(d.id) !== d) return false;
  if (relance) {
    const i = Array.isArray(d.relances) ? d.relances.lastIndexOf(relance) : -1;
    if (i !== -1) d.relances.splice(i, 1);
  } else if (d.reponse) {
    delete d.reponse.appele;
  }
  const l = etat.journal.lastIndexOf(ligne);
  if (l !== -1) etat.journal.splice(l, 1);
  delete it.fait;
  // A pass of another day may have removed the done item: it comes back.
  if (!etat.aValider.includes(it)) etat.aValider.push(it);
  return true;
}

// "Relancer maintenant": the quote's next follow-up, today, whatever its age.
// A close proposal gives way to it; a follow-up already prepared stays alone.
export function relancer(devisId) {
  const d = devisPar(devisId);
  if (!d || d.statut !== 'attente') return null;
  const present = itemsDe(d.id).find((it) => !it.fait);
  if (present && present.type !== 'classer') return null;
  if (present) retirerItems([present]);
  delete d.reporteJusqu;
  const n = (Array.isArray(d.relances) ? d.relances.length : 0) + 1;
  const it = preparerRelance(d, n, jour());
  etat.aValider.push(it);
  noter('boucle', 'Relance ' + n + ' préparée pour ' + d.client + ' (à votre demande).');
  return it;
}

export function attacherPdf(id, nom) {
  const d = devisPar(id);
  if (!d) return false;
  d.pdf = { nom: String(nom) };
  return true;
}

export function retirerPdf(id) {
  const d = devisPar(id);
  if (!d || !aUnPdf(d)) return false;
  d.pdf = null;
  return true;
}

export function plusTard(id) {
  const it = itemPar(id);
  if (!it) return;
  retirerItems([it]);
  const d = devisPar(it.devisId);
  if (!d) return;
  if (it.type === 'rappel') {
    const jusqu = Elv.ajouterJours(jour(), REPORT_RELANCE);
    if (d.reponse) d.reponse.rappel = jusqu;
    noter('boucle', 'Rappel de ' + d.client + " reporté (jusqu'au " + Elv.dateCourte(jusqu) + ').');
    return;
  }
  const classer = it.type === 'classer';
  d.reporteJusqu = Elv.ajouterJours(jour(), classer ? REPORT_CLASSER : REPORT_RELANCE);
  noter('boucle', (classer
    ? 'Devis de ' + d.client + ' gardé encore ' + REPORT_CLASSER + ' jours'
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

// Days until a call-back when the user gives none.
export const RAPPEL_DEFAUT = 7;

// `precisions`: the answer's optional note and, for "rappeler", the day to
// call back (a week from now unless given).
export function repondre(devisId, type, precisions = {}) {
  const d = devisPar(devisId);
  if (!d || !(type === 'attente' || Object.hasOwn(LIBELLES_REPONSE, type))) return;
  const attendait = d.statut === 'attente';
  const avant = d.statut;
  const J = jour();
  d.statut = type;
  d.reponse = { type, jour: J };
  if (type === 'rappeler') {
    const r = precisions.rappel;
    d.reponse.rappel = typeof r === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(r) ? r : Elv.ajouterJours(J, RAPPEL_DEFAUT);
  }
  const note = propre(precisions.note);
  if (note) d.reponse.note = note;
  retirerItems(itemsDe(d.id).filter((it) => !it.fait));
  const suite = note ? ' (' + note + ')' : '';
  if (type === 'attente') {
    delete d.reponse;
    noter('boucle', d.client + ' : remis en attente.');
  } else if (attendait) {
    noter('reponse', d.client + ' : ' + LIBELLES_REPONSE[type] + '. ' + euros(d) + ' de moins en attente.' + suite);
  } else if (avant !== type) {
    noter('reponse', d.client + ' : ' + LIBELLES_REPONSE[type] + '.' + suite);
  }
}

// The three light changes: each says whether it changed anything, so the
// command saves and redraws only its own panel.
export function changerCanal(id, canal) {
  const it = itemPar(id);
  if (!it || !Object.hasOwn(CANAUX, canal)) return false;
  it.canal = canal;
  suivreCanal(it);
  return true;
}

export function changerTexte(id, texte) {
  const it = itemPar(id);
  if (!it) return false;
  it.texte = texte;
  if (it.type === 'relance') it.modifie = true;
  return true;
}

export function changerFiltre(code) {
  etat.filtre = code;
  return true;
}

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
    salutation: propre(f.salutation),
  };
}

// A sending day after the current day (simulated days included): the quote
// cannot have been sent yet, and the list would show it at "J+-3".
export const apresAujourdhui = (dateEnvoi, J = jour()) => Elv.ecartJours(J, dateEnvoi) > 0;

// What the follow-ups of a quote will need, checked when it is entered rather
// than on the sending day: an address or a number that is given must be one
// the messaging can open, and the channel must have its own when only the
// other is given. The reasons are preparerEnvoi's. A quote with neither may
// still be entered: the validation asks for one then.
export function verifierContacts({ email, tel, canal }) {
  if (email && !adresseValide(email)) return { ok: false, raison: 'emailIncorrect' };
  if (tel && !Elv.telValide(tel)) return { ok: false, raison: 'numeroIncorrect' };
  if (canal === 'email' && !email && tel) return { ok: false, raison: 'email' };
  if (canal !== 'email' && !tel && email) return { ok: false, raison: 'numero' };
  return { ok: true };
}

// A value quoted in a message, cut short: a cell may hold thousands of characters.
export const extrait = (v) => {
  const t = String(v ?? '');
  return t.length > 40 ? t.slice(0, 39) + '…' : t;
};

// Why an amount was refused ("unite", "ambigu", "trop"; Elv.lireMontant), in
// words, with what was written.
export function motifMontant(raison, ecrit) {
  const e = '« ' + extrait(ecrit) + ' »';
  if (raison === 'unite') return 'montant illisible : ' + e + ' — écrivez-le en euros, sans k, M ni %';
  if (raison === 'trop') return 'montant trop élevé : ' + e + ' — il doit rester sous 100 000 000 €';
  const [entier, mille] = (/(\d+)\.(\d{3})/.exec(String(ecrit)) || ['', '1', '250']).slice(1);
  const decimales = mille.replace(/0+$/, '');
  return 'montant ambigu : ' + e + ' — écrivez ' + entier + ' ' + mille + ' ou ' + entier + (decimales ? ',' + decimales : '');
}

// The quote form's fields as typed, refused whole, with the reason, for an
// empty client ("client"), an amount that does not read or reads wrongly
// (Elv.lireMontant: "montant", "negatif", "unite", "ambigu", "trop"), a day
// that is none or out of the years the tool reads ("date"), a sending day
// still to come ("avenir"), or contacts the follow-ups could not use
// (verifierContacts).
export function verifierDevis(f, J = jour()) {
  if (!propre(f.client)) return { ok: false, raison: 'client' };
  const lu = Elv.lireMontant(f.montant);
  if (!lu.ok) {
    if (lu.raison === 'illisible') return { ok: false, raison: 'montant' };
    if (lu.raison === 'negatif') return { ok: false, raison: 'negatif' };
    return { ok: false, raison: lu.raison, ecrit: f.montant };
  }
  if (!f.dateEnvoi || Elv.lireDate(f.dateEnvoi) !== f.dateEnvoi) return { ok: false, raison: 'date' };
  if (apresAujourdhui(f.dateEnvoi, J)) return { ok: false, raison: 'avenir', jour: J };
  const contacts = { email: propre(f.email), tel: propre(f.tel), canal: f.canal };
  const c = verifierContacts(contacts);
  if (!c.ok) return { ...c, ...contacts };
  return { ok: true, champs: { ...f, montant: lu.montant } };
}

// The fields: client, numero, objet, montant (a number), dateEnvoi, email, tel, canal.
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
  const avant = { ...d };
  Object.assign(d, champsDevis(f));
  // The note of the answer, from the same form.
  if (d.reponse && typeof f.note === 'string') {
    const note = propre(f.note);
    if (note) d.reponse.note = note;
    else delete d.reponse.note;
  }
  suivreDevis(d, avant);
  boucle('ouverture');
}

// The confirmation is the command's; this only removes.
export function supprimerDevis(id) {
  etat.devis = etat.devis.filter((d) => d.id !== id);
  retirerItems(itemsDe(id));
}

// The follow-ups must come in order before the stop; a wording must read:
// its first fault is named with the step and the field.
export function verifierReglages({ r1, r2, arret, modeles }) {
  if (!(r1 < r2 && r2 < arret)) return { ok: false, raison: 'delais' };
  for (const n of [1, 2]) {
    for (const champ of Object.keys(CHAMPS_MODELE)) {
      const defaut = defautModele(modeles?.[etape(n)]?.[champ]);
      if (defaut) return { ok: false, raison: 'modele', n, champ, defaut };
    }
  }
  return { ok: true };
}

// What the settings keep of the wordings: the texts typed, the empty ones
// left out (the built-in wording); no step at all when both are empty.
function modelesGardes(modeles) {
  const gardes = {};
  for (const n of [1, 2]) {
    const pas = {};
    for (const champ of Object.keys(CHAMPS_MODELE)) {
      const t = modeles?.[etape(n)]?.[champ];
      if (typeof t === 'string' && t.trim()) pas[champ] = t.replace(/\r\n?/g, '\n').trim();
    }
    if (Object.keys(pas).length) gardes[etape(n)] = pas;
  }
  return gardes;
}

const canalOuRien = (c) => (typeof c === 'string' && Object.hasOwn(CANAUX, c) ? c : null);

// Only once verifierReglages has agreed. Wordings and channels are changed
// only when given; untouched drafts follow the new settings.
export function sauverReglages({ signature, r1, r2, arret, modeles, canaux }) {
  const avant = { ...etat.reglages };
  Object.assign(etat.reglages, { signature: propre(signature), r1, r2, arret });
  if (modeles !== undefined) etat.reglages.modeles = modelesGardes(modeles);
  if (canaux !== undefined) etat.reglages.canaux = { r1: canalOuRien(canaux?.r1), r2: canalOuRien(canaux?.r2) };
  suivreReglages(avant);
  boucle('ouverture');
}
