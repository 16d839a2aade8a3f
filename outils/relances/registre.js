// Where the tool state is kept. The engine's local storage stays the first
// store; under the desktop host the record is also written, after every save,
// to a file of the data folder through the bridge, so that a start on another
// port, a wiped engine profile or a storage quota loses nothing. A revision
// counter in the record, raised at every save, tells which copy is newer.
// Without the bridge (a plain browser) only local storage is used.

import { apresImage, dessinee, remettreLiens } from './image.js';

// The failure is the kit's own storage message; a follow-up already handed to
// the messaging may be proposed again after a restart, which it adds.
const SUITE_ECHEC_ENVOI = ' La relance envoyée pourra vous être proposée de nouveau.';
const DUREE_ECHEC = 12000;

// The bridge's methods exist only in the host's window.
export const avecFichier = () => !Elv.FILM && typeof globalThis.window?.elvEcrireRegistre === 'function';

// A revision outside the safe integers is no record's (the schema refuses it).
export const revisionDe = (r) => (r && Number.isSafeInteger(r.revision) && r.revision > 0 ? r.revision : 0);

// The highest revision this page has seen in any store; every save writes the next.
let revision = 0;
export const revisionActuelle = () => revision;
export function voir(r) {
  revision = Math.max(revision, revisionDe(r));
}

// The record the tool starts from: the storage's, unless it holds none or the
// file's is newer. `utilisable` says whether a value can become the state.
export function choisir(local, fichier, utilisable) {
  const l = utilisable(local) ? local : null;
  const f = utilisable(fichier) ? fichier : null;
  if (!l || !f) return l || f;
  return revisionDe(f) > revisionDe(l) ? f : l;
}

// The file's text, which local storage keeps too: the backup's format, compact
// (it is made at every save), with the revision first so that the host finds
// it without reading the whole record. Characters beyond Latin-1 are written
// as JSON escapes, which read back the same: one "œ" or "…" anywhere would
// otherwise make the whole text two bytes a character, and the engine's
// storage took twice as long to write it (3 M characters: 228 ms, 114 ms).
const HORS_LATIN1 = /[\u0100-\uffff]/g;
const echappe = (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0');
export const texteRegistre = (etat) => JSON.stringify({ revision: revisionDe(etat), ...etat }).replace(HORS_LATIN1, echappe);

// The file's record as it reads, or null (no bridge, no file, or a file that
// does not read). Not checked: see completer.
export async function lireFichier() {
  return (await lireFichierBrut()).record;
}

// The file at start: `absent` (no bridge, no file, or the host could not read
// it), or its text with `record` parsed, or null when the text is no JSON.
export async function lireFichierBrut() {
  if (!avecFichier()) return { absent: true, record: null };
  let texte;
  try {
    texte = await window.elvLireRegistre();
  } catch {
    return { absent: true, record: null };
  }
  if (typeof texte !== 'string') return { absent: true, record: null };
  try {
    return { absent: false, record: JSON.parse(texte) };
  } catch {
    return { absent: false, record: null };
  }
}

// Moves the file aside, whole: its new path, or null when there was none.
// Throws the host's reason when it could not be moved.
export async function ecarterFichier() {
  const chemin = await window.elvEcarterRegistre();
  return typeof chemin === 'string' ? chemin : null;
}

// What replaces the state when another window saved a newer record; set by the
// start-up, which alone may redraw.
let reprendre = () => {};
export function surRecordExterieur(fonction) {
  reprendre = fonction;
}

// Takes a record read elsewhere (another window's, a late answer of the host)
// when it is newer than anything this page has seen and can become the state;
// gives whether it did.
export function exterieur(r) {
  if (revisionDe(r) <= revision) return false;
  voir(r);
  return reprendre(r) !== false;
}

// File writes not answered yet, waited for before the window closes.
const enCours = new Set();
function suivre(promesse) {
  const p = promesse.finally(() => enCours.delete(p));
  enCours.add(p);
  return p;
}

// The failure is told after everything else the same action says, so that no
// toast of it covers this one; a later write that succeeds takes it away.
let echec = null;
function signalerEchec(envoi) {
  if (echec) {
    echec.envoi ||= envoi;
    return;
  }
  echec = { envoi };
  setTimeout(() => {
    const { envoi: e } = echec;
    echec = null;
    Elv.toast(Elv.stock.MESSAGE_PLEIN + (e ? SUITE_ECHEC_ENVOI : ''), DUREE_ECHEC);
  }, 0);
}
function reussite() {
  if (echec) return;
  for (const m of [Elv.stock.MESSAGE_PLEIN, Elv.stock.MESSAGE_PLEIN + SUITE_ECHEC_ENVOI]) Elv.toast.retirer?.(m);
}

// The file is left alone for the whole session (an unreadable one that could not
// be moved aside): every save says that it did not reach it.
let fichierBloque = false;
export function bloquerFichier() {
  fichierBloque = true;
}

// A validation has just handed a follow-up to the messaging: a save of the same
// task that fails says that it may come back.
let envoi = false;
export function noterEnvoi() {
  envoi = true;
  setTimeout(() => { envoi = false; }, 0);
}

// The record is written once the screen has shown the change: making the text
// of a record of thousands of quotes, storing it and handing it to the host
// all take longer than drawing the change. Saves made meanwhile go as one,
// the newest; whatever replaces the file, the page going hidden or away, and
// the window's close write it first.
let prochaine = null;
let prevue = null;

// Writes the waiting save to both stores: the storage first, then the file.
function ecrirePrevue() {
  const p = prochaine;
  prochaine = null;
  if (!p) return Promise.resolve();
  const texte = texteRegistre(p.etat);
  // A newer record taken from another window meanwhile is in the storage already.
  const stocke = p.rev < revision ? true : Elv.stock.ecrire(p.cle, p.etat, { muet: true, texte });
  if (!avecFichier()) {
    if (stocke) reussite();
    else signalerEchec(p.envoi);
    return Promise.resolve();
  }
  if (fichierBloque) {
    signalerEchec(p.envoi);
    return Promise.resolve();
  }
  // Whatever the storage did: a record it took in memory may never reach its disk.
  return versFichier({ texte, rev: p.rev, envoi: p.envoi });
}

// The host's calls on the file, one at a time: a record that comes while one
// is being written waits, and only the newest of those that waited is sent,
// so that quick changes do not queue a whole write each.
let chaine = Promise.resolve();
// The write not started yet, which takes the newest record; any other call
// queued after it (a copy) closes it, so that it keeps what came before.
let ouverte = null;
function aLaSuite(f) {
  ouverte = null;
  chaine = chaine.then(f, f);
  return chaine;
}

// The newest revision handed to the host; a turn with an older one has nothing to send.
let envoyee = 0;
let presse = false;

function versFichier(t) {
  // The page may go: sent at once, ahead of what waits for its turn (the host
  // still takes the calls in order and refuses an older revision).
  if (presse) {
    envoyee = Math.max(envoyee, t.rev);
    return ecrireFichier(t);
  }
  if (ouverte) {
    // A record skipped for a newer one still tells its validation.
    ouverte.record = { ...t, envoi: t.envoi || ouverte.record.envoi };
    return ouverte.fin;
  }
  const tour = { record: t };
  tour.fin = aLaSuite(() => {
    if (ouverte === tour) ouverte = null;
    if (tour.record.rev <= envoyee) return undefined;
    envoyee = tour.record.rev;
    return ecrireFichier(tour.record);
  });
  ouverte = tour;
  return tour.fin;
}

function ecrireFichier(p) {
  return window.elvEcrireRegistre(p.texte, p.rev).then(
    async (ecrit) => {
      if (ecrit !== false) {
        reussite();
        return;
      }
      // The file holds a later revision: another window saved meanwhile. When no
      // newer record can be taken from it, this save was refused: said.
      if (!exterieur(await lireFichier())) signalerEchec(p.envoi);
    },
    () => signalerEchec(p.envoi),
  );
}

function prevoir(p) {
  prochaine = p;
  if (prevue) return;
  prevue = suivre(new Promise((fini) => {
    apresImage(() => {
      prevue = null;
      ecrirePrevue().then(fini);
    });
  }));
}

// Writes a save still waiting for its frame now; its file write is followed.
// `pressee`: the page may go at any moment (hidden, closed): nothing waits.
export function ecrireMaintenant(pressee = false) {
  if (!prochaine) return;
  presse = pressee;
  try {
    suivre(ecrirePrevue());
  } finally {
    presse = false;
  }
}

// Raises the record's revision and has it written to both stores after the
// frame. A failure of both (of the storage alone without the bridge) is told
// then, after the action's own message, with what a validation adds to it.
export function enregistrer(cle, etat) {
  if (Elv.FILM) return;
  revision += 1;
  etat.revision = revision;
  // A save skipped for a newer one still tells its validation.
  const pourEnvoi = envoi || Boolean(prochaine && prochaine.envoi);
  const p = { cle, etat, rev: revision, envoi: pourEnvoi };
  if (dessinee()) {
    prevoir(p);
  } else {
    prochaine = p;
    ecrireMaintenant();
  }
}

// Brings the file up to the record the page started from, when the file has
// none or an older one (the first start with the file, a refused write).
export function rattraperFichier(etat, fichier) {
  if (!avecFichier() || fichierBloque || (fichier && revisionDe(fichier) >= revisionDe(etat))) return;
  // Only a record that has a revision: the file keeps the one it has otherwise.
  if (!revisionDe(etat)) return;
  // After the first frame, like every save: the screen shows the record first.
  suivre(new Promise((fini) => {
    apresImage(() => {
      ecrireMaintenant();
      aLaSuite(() => {
        // A save written just before (the start's pass) carried this record or a
        // newer one: the whole text is not made and sent again for nothing.
        if (revisionDe(etat) <= envoyee) return undefined;
        envoyee = revisionDe(etat);
        return window.elvEcrireRegistre(texteRegistre(etat), revisionDe(etat)).catch(() => signalerEchec(false));
      }).then(fini);
    });
  }));
}

// A dated copy of the file before a change that replaces the state. The bridge
// handles calls in order, so the copy is made before the change's own write.
export function copierAvantChangement() {
  if (!avecFichier()) return;
  // The copy holds the last change made before this one.
  ecrireMaintenant();
  suivre(aLaSuite(() => window.elvCopierRegistre().catch(() => null)));
}

// Another window of the same storage saved: its record is taken when newer.
export function ecouterAutresFenetres(cle) {
  window.addEventListener('storage', (e) => {
    if (e.key !== Elv.stock.cle(cle) || e.newValue === null) return;
    try {
      exterieur(JSON.parse(e.newValue));
    } catch {
      // A value that does not read is no newer record.
    }
  });
  // Another process may have written the file while this window was away.
  const verifierFichier = async () => {
    if (!avecFichier()) return;
    try {
      const r = await window.elvRevisionRegistre();
      if (typeof r === 'number' && r > revision) exterieur(await lireFichier());
    } catch {
      // Nothing newer can be known; the host still refuses a stale write.
    }
  };
  window.addEventListener('focus', verifierFichier);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') verifierFichier();
  });
}

// Functions that write what is still pending (a draft being typed, say),
// called first when the window closes.
const avantFermeture = [];
export function aEcrireAvantFermeture(fonction) {
  avantFermeture.push(fonction);
}

// Published as window.elvAvantFermeture: the host calls it when the user closes
// the window and waits (up to a second) for its promise before it quits.
export async function fermer() {
  for (const f of avantFermeture) {
    try {
      await f();
    } catch {
      // One failed writer must not hold the others back.
    }
  }
  // A click the engine hands over while this waits is written too, and its
  // link handed over.
  for (;;) {
    remettreLiens();
    ecrireMaintenant(true);
    await Promise.allSettled([...enCours]);
    if (!prochaine) return;
  }
}

// The dated copies, newest first, or null without the bridge.
export async function listerCopies() {
  if (!avecFichier()) return null;
  try {
    return await window.elvListerCopies();
  } catch {
    return [];
  }
}

export const lireCopie = (nom) => window.elvLireCopie(nom);
