// The commands: what a gesture does, from start to end. Each runs operations
// on the state, saves, has the screen redrawn and decides what the user sees
// (a question, a toast, a window). The screen calls these; they reach the
// screen only through what brancherEcran gave them, so nothing here imports it.
import {
  etat, remplacerEtat, etatExemple, sauver, sauverBientot, ecrireEnAttente, jour, totalAttente, devisPar, itemPar,
} from './etat.js';
import { boucle, changerJour, revenirAujourdhui } from './boucle.js';
import * as O from './actions.js';
import {
  lireCSVParTranches, ajouterLus, messageImport, texteExport, texteSauvegarde, restaurerParEtapes, viderEtat, epuiser,
  reglagesHorsExemple,
} from './fichiers.js';
import { copierAvantChangement, noterEnvoi } from './registre.js';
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
// redraw, so closing it gives the focus back to the button.
export function valider(id) {
  const touche = dItem(id);
  return agir(() => {
    const r = O.valider(id);
    if (r.ok) {
      Elv.ouvrirLien(r.lien);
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

// "Annuler" in the toast of a validation; gives whether it was taken back.
export function annuler(annulation) {
  const touche = { items: [annulation.item.id], devis: [annulation.devis.id] };
  const fait = agir(() => O.annuler(annulation), touche);
  Elv.toast(fait ? 'Annulé : ' + (annulation.item.type === 'rappel' ? "l'appel est" : 'la relance est')
    + ' de nouveau à valider.' : 'Trop tard pour annuler : les données ont changé entre-temps.');
  return fait;
}

// "Relancer maintenant", on a quote row, a close proposal or the quote form.
export function relancer(devisId) {
  return agir(() => O.relancer(devisId), { items: [], devis: [devisId] });
}

export const plusTard = (id) => agir(() => O.plusTard(id), dItem(id));
export const classer = (id) => agir(() => O.classer(id), dItem(id));
export const repondre = (devisId, type, precisions) => agir(() => O.repondre(devisId, type, precisions),
  { items: [], devis: [devisId] });
export const avancerJours = (n) => agir(() => changerJour(n));
export const revenirDateDuJour = () => agir(revenirAujourdhui);

// The light changes: saved, with only their own piece redrawn (none for the
// text, so the caret stays where the user is typing).
export function changerCanal(id, canal) {
  if (!O.changerCanal(id, canal)) return;
  sauver();
  ecran.rendreChange(dItem(id));
}

// The text is in the state at once; the record is written when the user
// pauses, or sooner through ecrireEnAttente.
export function changerTexte(id, texte) {
  if (O.changerTexte(id, texte)) sauverBientot();
}

export { ecrireEnAttente };

export function changerFiltre(code) {
  O.changerFiltre(code);
  sauver();
  ecran.rendreFiltre();
}

// The forms' commands give the operation's result: the window closes on ok.
// `id` is null for a new quote.
export function enregistrerDevis(id, champs) {
  const r = O.verifierDevis(champs);
  if (!r.ok) {
    Elv.toast(refus(r));
    return r;
  }
  agir(() => (id == null ? O.ajouterDevis(r.champs) : O.modifierDevis(id, r.champs)));
  return r;
}

// Gives whether the quote went.
export function supprimerDevis(id) {
  const d = devisPar(id);
  if (!d || !window.confirm(`Supprimer le devis de ${d.client} ?`)) return false;
  agir(() => O.supprimerDevis(id));
  return true;
}

export function enregistrerReglages(f) {
  const r = O.verifierReglages(f);
  if (!r.ok) {
    Elv.toast(refus(r));
    return r;
  }
  agir(() => O.sauverReglages(f));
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

// Saved only when quotes came in; the toast stays 7000 ms then, as the
// dialog closes under it. A refused file changes nothing.
function* etapesImport(texte) {
  const { lus, erreurs, refus: refusTexte } = yield* lireCSVParTranches(texte);
  if (refusTexte) {
    Elv.toast(refusTexte);
    return { ajoutes: 0, erreurs, refus: refusTexte };
  }
  yield 0.8;
  if (lus.length) {
    copierAvantChangement();
    agir(() => ajouterLus(lus));
  }
  const r = { ajoutes: lus.length, erreurs };
  if (r.ajoutes) Elv.toast(messageImport(r), 7000);
  else Elv.toast(messageImport(r));
  return r;
}

export const importerCSV = (texte) => epuiser(etapesImport(texte));

// The same, a slice at a time (the import window), with its progress.
export const importerCSVSuivi = (texte, progres) => derouler(etapesImport(texte), progres);

export function exporterCSV() {
  Elv.telecharger('devis-' + Elv.horodatage() + '.csv', texteExport(), 'text/csv;charset=utf-8');
}

export function sauvegarder() {
  Elv.telecharger('relances-sauvegarde-' + Elv.horodatage() + '.json', texteSauvegarde(), 'application/json');
}

// The state is replaced before agir notes the total: no count from the old figure.
function* etapesRestaurer(texte) {
  const r = yield* restaurerParEtapes(texte);
  if (!r.ok) {
    Elv.toast(refus(r));
    return false;
  }
  // The copy is asked before the restored record's own write.
  copierAvantChangement();
  yield 0.8;
  agir();
  Elv.toast('Sauvegarde restaurée : ' + r.devis + ' devis.');
  return true;
}

export const restaurerSauvegarde = (texte) => epuiser(etapesRestaurer(texte));

// Null when the chooser came back empty (the menu then stays open); a
// cancelled chooser never resolves. `progres` as for the import.
export async function restaurer(progres) {
  const f = await Elv.choisirFichier('.json,application/json');
  if (!f) return null;
  return derouler(etapesRestaurer(f.texte), progres);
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
  copierAvantChangement();
  viderEtat(etat.exemple ? reglagesHorsExemple(etat.reglages) : { ...etat.reglages });
  agir();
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
