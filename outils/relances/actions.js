// What the user's gestures do to the state. These operations change the record
// in memory only and say what happened; the commands (commandes.js) save,
// redraw and tell the user.
import {
  etat, CANAUX, LIBELLES_REPONSE, jour, heure, devisPar, itemPar, ouvertPar, noter, nouvelId, aUnPdf,
} from './etat.js';

export { aUnPdf };
import { boucle } from './boucle.js';

// Days by which "Plus tard" and "Garder 7 jours de plus" push a quote back.
const REPORT_RELANCE = 2;
export const REPORT_CLASSER = 7;

const euros = (d) => Elv.euros(d.montant, false);
const ouvert = ouvertPar;

export const sujetCourriel = (d) => 'Devis ' + (d.numero ?? '') + ' : ' + (d.objet ?? '');

export function lienEnvoi(d, canal, texte) {
  if (canal === 'email') {
    if (!d.email) return undefined;
    return Elv.liens.mailto(d.email, sujetCourriel(d), texte);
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
export function preparerEnvoi(d, canal, texte) {
  if (canal === 'email') {
    if (!d.email) return { ok: false, raison: 'email' };
    if (!adresseValide(d.email)) return { ok: false, raison: 'emailIncorrect' };
  } else {
    if (!d.tel) return { ok: false, raison: 'numero' };
    if (!Elv.telValide(d.tel)) return { ok: false, raison: 'numeroIncorrect' };
  }
  return { ok: true, lien: lienEnvoi(d, canal, texte) };
}

// Gives the link to open, or why there is none (see preparerEnvoi; the quote
// comes with it, and nothing is recorded).
export function valider(id) {
  const it = ouvert(id);
  if (!it || it.type !== 'relance') return { ok: false, raison: 'inconnu' };
  const d = devisPar(it.devisId);
  if (!d) return { ok: false, raison: 'inconnu' };
  const envoi = preparerEnvoi(d, it.canal, it.texte);
  if (!envoi.ok) return { ...envoi, devis: d };
  const { lien } = envoi;
  const J = jour();
  const h = heure();
  if (!Array.isArray(d.relances)) d.relances = [];
  d.relances.push({ n: it.n, jour: J, heure: h, canal: it.canal });
  it.fait = { jour: J, heure: h, action: 'envoi', canal: it.canal };
  noter('envoi', 'Relance ' + it.n + ' envoyée à ' + d.client + ' (' + (CANAUX[it.canal] ?? it.canal) + ').');
  // An e-mail for a quote with its PDF goes with it, when the host can attach it.
  if (it.canal === 'email' && aUnPdf(d)) {
    return { ok: true, lien, piece: { id: d.id, adresse: d.email, sujet: sujetCourriel(d), texte: it.texte } };
  }
  return { ok: true, lien };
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
  etat.aValider = etat.aValider.filter((x) => x !== it);
  const d = devisPar(it.devisId);
  if (!d) return;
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

// The three light changes: each says whether it changed anything, so the
// command saves and redraws only its own panel.
export function changerCanal(id, canal) {
  const it = itemPar(id);
  if (!it || !Object.hasOwn(CANAUX, canal)) return false;
  it.canal = canal;
  return true;
}

export function changerTexte(id, texte) {
  const it = itemPar(id);
  if (!it) return false;
  it.texte = texte;
  return true;
}

export function changerFiltre(code) {
  etat.filtre = code;
  return true;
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
  Object.assign(d, champsDevis(f));
  boucle('ouverture');
}

// The confirmation is the command's; this only removes.
export function supprimerDevis(id) {
  etat.devis = etat.devis.filter((d) => d.id !== id);
  etat.aValider = etat.aValider.filter((it) => it.devisId !== id);
}

// The follow-ups must come in order before the stop.
export function verifierReglages({ r1, r2, arret }) {
  return r1 < r2 && r2 < arret ? { ok: true } : { ok: false, raison: 'delais' };
}

// Only once verifierReglages has agreed.
export function sauverReglages({ signature, r1, r2, arret }) {
  Object.assign(etat.reglages, { signature: propre(signature), r1, r2, arret });
  boucle('ouverture');
}
