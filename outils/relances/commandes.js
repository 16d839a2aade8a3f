// The commands: what a gesture does, from start to end. Each runs operations
// on the state, saves, has the screen redrawn and decides what the user sees
// (a question, a toast, a window). The screen calls these; they reach the
// screen only through what brancherEcran gave them, so nothing here imports it.
import {
  etat, remplacerEtat, etatExemple, sauver, sauverBientot, ecrireEnAttente, jour, totalAttente, devisPar, itemPar, CANAUX,
  enSimulation, commencerSimulation, finirSimulation, surLeReel,
} from './etat.js';
import { boucle, changerJour, revenirAujourdhui } from './boucle.js';
import * as actions from './actions.js';
import {
  lireTableParTranches, tableDuTexte, ajouterLus, messageImport, texteExport, texteSauvegarde, restaurerParEtapes,
  viderEtat, epuiser, reglagesHorsExemple, appliquerImport, sansExemple,
} from './fichiers.js';
import { correspondanceAuto, signature } from './colonnes.js';
import { copierAvantChangement, noterEnvoi, avecFichier, listerCopies, lireCopie } from './registre.js';
import { remettreLien } from './image.js';
import { avecPieces, ecrirePdf, supprimerPdf, ouvrirPdf, courrielAvecPdf } from './pieces.js';
import { texteResultats } from './resultats.js';
import { CHAMPS_MODELE, VARIABLES } from './redaction.js';

// { rendre, rendreChange, animerTotal, rendreFiltre, ouvrirDevis }
let ecran = null;

export function brancherEcran(e) {
  ecran = e;
}

// Runs an operation (or none), then saves, redraws and counts the total from
// the figure noted before it ran. `touche` says what the operation can have
// changed ({ items, devis }: ids), so that only those pieces are redrawn with
// the counts, the total and the journal; without it the whole screen is.
export function agir(operation, touche) {
  const avant = totalAttente();
  const r = operation ? operation() : undefined;
  sauver();
  if (touche) ecran.rendreChange(touche);
  else ecran.rendre();
  ecran.animerTotal(avant, totalAttente());
  return r;
}

// An item and its quote, noted before the operation moves or removes the item.
function dItem(id) {
  const it = itemPar(id);
  return { items: [id], devis: it ? [it.devisId] : [] };
}

const REFUS = {
  montant: 'Montant illisible : écrivez par exemple 2400 ou 2 400,50.',
  delais: 'Les délais doivent se suivre : 1re relance < 2e relance < arrêt.',
  negatif: 'Montant négatif : indiquez le montant du devis, par exemple 2 400.',
  avenir: (r) => "Date d'envoi à venir : indiquez le jour où le devis a été envoyé, au plus tard le "
    + Elv.dateNum(r.jour) + '.',
  format: "Ce fichier n'est pas une sauvegarde des relances.",
  client: 'Client manquant : indiquez le nom du client.',
  date: "Date d'envoi illisible : indiquez un jour entre 1900 et 2100, par exemple le 02/10/2026.",
  unite: (r) => Elv.majuscule(actions.motifMontant('unite', r.ecrit)) + '.',
  trop: (r) => Elv.majuscule(actions.motifMontant('trop', r.ecrit)) + '.',
  ambigu: (r) => Elv.majuscule(actions.motifMontant('ambigu', r.ecrit)),
  emailIncorrect: (r) => 'Adresse e-mail incorrecte : « ' + actions.extrait(r.email)
    + ' ». Corrigez-la, par exemple martin@exemple.fr, ou laissez le champ vide.',
  numeroIncorrect: (r) => 'Numéro de téléphone incorrect : « ' + actions.extrait(r.tel)
    + ' ». Corrigez-le, par exemple 06 12 34 56 78, ou laissez le champ vide.',
  email: () => 'Relance par e-mail sans adresse e-mail : ajoutez-la ou choisissez WhatsApp / SMS.',
  numero: (r) => 'Relance par ' + (CANAUX[r.canal] ?? r.canal) + " sans numéro de téléphone : ajoutez-le ou choisissez l'e-mail.",
  modele: (r) => Elv.majuscule(`relance ${r.n}, ${CHAMPS_MODELE[r.champ]} : ${r.defaut}. Variables possibles : `)
    + Object.keys(VARIABLES).map((v) => `{${v}}`).join(', ') + '.',
};
const refus = (r) => (typeof REFUS[r.raison] === 'function' ? REFUS[r.raison](r) : REFUS[r.raison]);

const MANQUE = {
  email: (d) => 'Pas d\'adresse e-mail pour ' + d.client + ' : ajoutez-la ou choisissez WhatsApp / SMS.',
  numero: (d) => 'Pas de numéro de téléphone pour ' + d.client + " : ajoutez-le ou choisissez l'e-mail.",
  emailIncorrect: (d) => 'Adresse e-mail incorrecte pour ' + d.client + ' (« ' + d.email
    + ' ») : corrigez-la ou choisissez WhatsApp / SMS.',
  numeroIncorrect: (d) => 'Numéro de téléphone incorrect pour ' + d.client + ' (« ' + d.tel
    + " ») : corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.",
};

// How long a validation can be taken back.
export const DUREE_ANNULER = 10000;

// The messaging has opened already when the toast offers to take it back:
// the toast says so, and that only the record is undone.
const DIT_ENVOI = {
  relance: (it, d) => 'Relance ' + it.n + ' notée pour ' + d.client
    + ". Votre messagerie s'est déjà ouverte : si vous n'envoyez pas le message, annulez ici.",
  rappel: (it, d) => 'Appel à ' + d.client + " noté. Le téléphone s'est déjà ouvert : si vous n'appelez pas, annulez ici.",
};

// A quote without the address or number: the form opens on it, before the
// redraw, so closing it gives the focus back to the button. A simulated
// follow-up is noted in the simulation's copy and goes nowhere.
export function valider(id) {
  const touche = dItem(id);
  return agir(() => {
    const r = actions.valider(id);
    if (r.ok && enSimulation()) {
      Elv.toast("Simulation : rien n'est envoyé.");
    } else if (r.ok) {
      if (r.piece && avecPieces()) envoyerAvecPdf(r.piece, r.lien);
      else remettreLien(r.lien);
      noterEnvoi();
      const { item: it, devis: d } = r.annulation;
      Elv.toast(DIT_ENVOI[it.type](it, d), DUREE_ANNULER, { libelle: 'Annuler', action: () => annuler(r.annulation) });
    } else if (Object.hasOwn(MANQUE, r.raison)) {
      Elv.toast(MANQUE[r.raison](r.devis));
      ecran.ouvrirDevis(r.devis.id);
    }
    return r;
  }, touche);
}

// The mail program gets the message with the quote's PDF; when it cannot, the
// mailto: link of every other e-mail, and the user learns where the file is.
function envoyerAvecPdf(piece, lien) {
  courrielAvecPdf(piece).then((r) => {
    if (r && r.joint === true) return;
    Elv.ouvrirLien(lien);
    Elv.toast("Le PDF du devis n'a pas pu être joint : le message s'ouvre sans lui."
      + (r && typeof r.chemin === 'string' ? ' Joignez-le vous-même, il est ici : ' + r.chemin : ''), 12000);
  });
}

// "Annuler" in the toast of a validation; gives whether it was taken back.
export function annuler(annulation) {
  const touche = { items: [annulation.item.id], devis: [annulation.devis.id] };
  const fait = agir(() => actions.annuler(annulation), touche);
  Elv.toast(fait ? 'Annulé : ' + (annulation.item.type === 'rappel' ? "l'appel est" : 'la relance est')
    + ' de nouveau à valider.' : 'Trop tard pour annuler : les données ont changé entre-temps.');
  return fait;
}

// "Relancer maintenant", on a quote row, a close proposal or the quote form.
export function relancer(devisId) {
  return agir(() => actions.relancer(devisId), { items: [], devis: [devisId] });
}

export const plusTard = (id) => agir(() => actions.plusTard(id), dItem(id));
export const classer = (id) => agir(() => actions.classer(id), dItem(id));
export const repondre = (devisId, type, precisions) => agir(() => actions.repondre(devisId, type, precisions),
  { items: [], devis: [devisId] });

// The simulated days run on a copy of the record, from the first day on.
export function avancerJours(n) {
  commencerSimulation();
  return agir(() => changerJour(n));
}

// The copy goes and the record shows as it was: nothing to save. A record
// stored on a simulated day by an earlier version comes back the old way.
export function revenirDateDuJour() {
  if (!finirSimulation()) return agir(revenirAujourdhui);
  ecran.rendre();
  const total = totalAttente();
  ecran.animerTotal(total, total);
  return undefined;
}

// The light changes: saved, with only their own piece redrawn (none for the
// text, so the caret stays where the user is typing).
export function changerCanal(id, canal) {
  if (!actions.changerCanal(id, canal)) return;
  sauver();
  ecran.rendreChange(dItem(id));
}

// The text is in the state at once; the record is written when the user
// pauses, or sooner through ecrireEnAttente.
export function changerTexte(id, texte) {
  if (actions.changerTexte(id, texte)) sauverBientot();
}

export { ecrireEnAttente };

export function changerFiltre(code) {
  actions.changerFiltre(code);
  sauver();
  ecran.rendreFiltre();
}

// The forms' commands give the operation's result: the window closes on ok.
// `id` is null for a new quote; `piece` is the form's PDF ({ nouveau, retire }).
export function enregistrerDevis(id, champs, piece = null) {
  const r = actions.verifierDevis(champs);
  if (!r.ok) {
    Elv.toast(refus(r));
    return r;
  }
  const d = agir(() => {
    if (id == null) return actions.ajouterDevis(r.champs);
    actions.modifierDevis(id, r.champs);
    return devisPar(id);
  });
  if (d && piece && piece.nouveau) garderPdf(d.id, piece.nouveau);
  else if (d && piece && piece.retire) retirerPdf(d.id);
  return r;
}

const MESSAGE_PDF_NON_GARDE = "Le PDF n'a pas pu être gardé avec le devis : ";

// The record names the file only once it is written whole; until then, and if
// the write fails, the quote is saved without it.
async function garderPdf(id, { nom, octets }) {
  if (!avecPieces()) return;
  try {
    await ecrirePdf(id, octets);
  } catch (e) {
    Elv.toast(MESSAGE_PDF_NON_GARDE + (e && e.message ? e.message : String(e)) + '.', 12000);
    return;
  }
  // The quote may have gone meanwhile: its file goes too.
  if (!devisPar(id)) {
    supprimerPdf(id);
    return;
  }
  agir(() => actions.attacherPdf(id, nom), { items: [], devis: [id] });
}

// The record stops naming the file before it goes.
function retirerPdf(id) {
  agir(() => actions.retirerPdf(id), { items: [], devis: [id] });
  supprimerPdf(id);
}

// Dropped from the list, the PDF goes at once: the question comes first.
export function supprimerPdfDevis(id) {
  const d = devisPar(id);
  if (!d || !actions.aUnPdf(d)
    || !window.confirm(`Retirer le PDF «\u00a0${d.pdf.nom}\u00a0» du devis de ${d.client} ?`)) return false;
  retirerPdf(id);
  return true;
}

export async function ouvrirPdfDevis(id) {
  let ouvert = false;
  try {
    ouvert = await ouvrirPdf(id);
  } catch {
    ouvert = false;
  }
  if (!ouvert) Elv.toast('Le PDF de ce devis est introuvable dans le dossier des données de Tavolin.');
}

// Gives whether the quote went; its PDF goes with it.
export function supprimerDevis(id) {
  const d = devisPar(id);
  if (!d || !window.confirm(`Supprimer le devis de ${d.client} ?`)) return false;
  const avecPdf = actions.aUnPdf(d);
  agir(() => actions.supprimerDevis(id));
  if (avecPdf) supprimerPdf(id);
  return true;
}

export function enregistrerReglages(f) {
  const r = actions.verifierReglages(f);
  if (!r.ok) {
    Elv.toast(refus(r));
    return r;
  }
  agir(() => actions.sauverReglages(f));
  return r;
}

// Runs a stepped task and lets the page breathe every slice of this many
// milliseconds, telling `progres` the share done and the time spent, so that
// a long import or restore keeps the screen responsive and shows how far it is.
const SOUFFLE_MS = 12;
const souffler = () => new Promise((r) => setTimeout(r, 0));

async function derouler(etapes, progres) {
  const debut = performance.now();
  let tranche = debut;
  for (;;) {
    const r = etapes.next();
    if (r.done) {
      if (progres) progres(1, performance.now() - debut);
      return r.value;
    }
    const t = performance.now();
    if (t - tranche >= SOUFFLE_MS) {
      if (progres) progres(r.value, t - debut);
      await souffler();
      tranche = performance.now();
    }
  }
}

// The columns the user chose for files with these headers, remembered with
// the settings (a few sets of headers at most, the latest kept).
const CHOIX_GARDES = 20;
const choixMemorise = (entetes) => {
  const choix = etat.reglages.colonnesImport;
  return choix && Object.hasOwn(choix, signature(entetes)) ? choix[signature(entetes)] : undefined;
};

function memoriserChoix({ entetes, champs }) {
  const cle = signature(entetes);
  const choix = { ...(etat.reglages.colonnesImport ?? {}) };
  delete choix[cle];
  if (champs.join('|') !== correspondanceAuto(entetes).join('|')) choix[cle] = champs.slice();
  const cles = Object.keys(choix);
  for (const k of cles.slice(0, Math.max(0, cles.length - CHOIX_GARDES))) delete choix[k];
  if (Object.keys(choix).length) etat.reglages.colonnesImport = choix;
  else delete etat.reglages.colonnesImport;
}

// A table's rows read for the import (lireTableParTranches), with the
// columns the user chose (`champs`) or those remembered for its headers.
const etapesLecture = (table, champs) => lireTableParTranches(table, jour(), { champs: champs ?? choixMemorise });

// What an import of these rows would do, without doing it: the quotes added,
// updated and refused, as the import button says.
export function compterImport(lecture) {
  if (lecture.refus) return { ajoutes: 0, misAJour: 0, refuses: 0 };
  const base = etat.exemple ? sansExemple(etat) : etat;
  const r = appliquerImport(base, lecture.lus, { J: jour(), creerId: () => '' });
  return { ajoutes: r.ajoutes, misAJour: r.misAJour, refuses: lecture.erreurs.length };
}

// Saved only when quotes came in; the toast stays 7000 ms then, as the
// dialog closes under it. A refused file changes nothing.
export function importerLecture(lecture) {
  const { lus, erreurs, refus: refusTexte } = lecture;
  if (refusTexte) {
    Elv.toast(refusTexte);
    return { ajoutes: 0, erreurs, refus: refusTexte };
  }
  let compte = { ajoutes: 0, misAJour: 0 };
  if (lus.length) {
    copierAvantChangement();
    compte = agir(() => {
      const c = ajouterLus(lus);
      memoriserChoix(lecture);
      return c;
    });
  }
  // `misAJour` only when quotes already there were updated.
  const r = { ajoutes: compte.ajoutes, erreurs };
  if (compte.misAJour) r.misAJour = compte.misAJour;
  if (lus.length) Elv.toast(messageImport(r), 7000);
  else Elv.toast(messageImport(r));
  return r;
}

function* etapesImport(texte) {
  const lecture = yield* etapesLecture(tableDuTexte(texte));
  yield 0.8;
  return importerLecture(lecture);
}

export const importerCSV = (texte) => epuiser(etapesImport(texte));

// The same, a slice at a time (the import window), with its progress.
export const importerCSVSuivi = (texte, progres) => derouler(etapesImport(texte), progres);

// A pasted text ({ texte }) or a file's table read a slice at a time, with
// the counts of compterImport.
export async function lireImport(source, champs, progres) {
  const table = source.texte === undefined ? source : tableDuTexte(source.texte);
  const lecture = await derouler(etapesLecture(table, champs), progres);
  return { ...lecture, compte: compterImport(lecture) };
}

// Both give the record itself, also during a simulation.
export function exporterCSV() {
  Elv.telecharger('devis-' + Elv.horodatage() + '.csv', surLeReel(texteExport), 'text/csv;charset=utf-8');
}

// The figures of the results window as shown, for the period they are of.
export function exporterResultats(r) {
  Elv.telecharger('resultats-' + r.periode + '-' + Elv.horodatage() + '.csv', texteResultats(r), 'text/csv;charset=utf-8');
}

export function sauvegarder() {
  Elv.telecharger('relances-sauvegarde-' + Elv.horodatage() + '.json', surLeReel(texteSauvegarde), 'application/json');
}

// A record that passed the check but still fails to draw never stays: the
// state goes back to what it was, and the file is refused like any other.
// The state is replaced before the total is noted: no count from the old figure.
function* etapesRestaurer(texte, question) {
  const avant = etat;
  const r = yield* restaurerParEtapes(texte, () => !question || window.confirm(question));
  if (!r.ok) {
    if (r.raison === 'format') Elv.toast(refus(r));
    return false;
  }
  try {
    ecran.rendre();
  } catch {
    remplacerEtat(avant);
    ecran.rendre();
    Elv.toast(refus({ raison: 'format' }));
    return false;
  }
  // The copy is asked before the restored record's own write.
  copierAvantChangement();
  yield 0.8;
  sauver();
  ecran.animerTotal(totalAttente(), totalAttente());
  Elv.toast('Sauvegarde restaurée : ' + r.devis + ' devis.');
  return true;
}

export const restaurerSauvegarde = (texte) => epuiser(etapesRestaurer(texte));

// The host's dated copies, where the host keeps the record on disk: listed
// (null without the host), and one restored as a chosen backup file would be.
export const avecCopies = avecFichier;
export const copiesAutomatiques = listerCopies;
export async function restaurerCopie(nom) {
  let texte;
  try {
    texte = await lireCopie(nom);
  } catch {
    texte = '';
  }
  return restaurerSauvegarde(texte);
}

// The question before a backup file replaces the state, like every replacement.
export const questionSauvegarde = (nom) => 'Remplacer vos données par la sauvegarde «\u00a0' + nom + '\u00a0» ?';

// Null when the chooser came back empty (the menu then stays open); a
// cancelled chooser never resolves. `progres` as for the import. A file the
// user declines at the question changes nothing and says nothing.
export async function restaurer(progres) {
  const f = await Elv.choisirFichier('.json,application/json');
  if (!f) return null;
  return derouler(etapesRestaurer(f.texte, questionSauvegarde(f.nom)), progres);
}

// The replacements below ask first and give whether they went ahead.
export function rechargerExemple() {
  if (etat.devis.length && !window.confirm('Remplacer vos données par l\'exemple ?')) return false;
  copierAvantChangement();
  remplacerEtat(etatExemple(Elv.aujourdhui()));
  agir(() => boucle('ouverture'));
  return true;
}

export function toutEffacer() {
  if (!window.confirm('Effacer tous les devis, relances et le journal ?')) return false;
  const pdfs = etat.devis.filter(actions.aUnPdf).map((d) => d.id);
  copierAvantChangement();
  viderEtat(etat.exemple ? reglagesHorsExemple(etat.reglages) : { ...etat.reglages });
  agir();
  for (const id of pdfs) supprimerPdf(id);
  return true;
}

export function viderExemple() {
  if (!window.confirm('Effacer les devis d\'exemple pour saisir les vôtres ?')) return false;
  copierAvantChangement();
  viderEtat(reglagesHorsExemple(etat.reglages));
  agir();
  return true;
}

// Any difference counts: a clock set back a day runs a pass too.
export function verifierJour() {
  if (etat.derniereBoucle === jour()) return false;
  agir(() => boucle('ouverture'));
  return true;
}

// The day's pass on a record just loaded, before its first picture, so that
// the start draws the screen once, follow-ups included. Neither drawn nor
// saved here: the start does both. Gives whether it ran.
export function passerAuChargement() {
  if (etat.derniereBoucle === jour()) return false;
  boucle('ouverture');
  return true;
}
