// The quotes' PDFs, kept by the desktop host in the data folder beside the
// record (devis-pdf/<quote id>.pdf) through its bridge. A plain browser has no
// such folder: there the PDF only fills the form.
export const TAILLE_MAX_PDF = 20 * 1024 * 1024;

export const avecPieces = () => !Elv.FILM && typeof globalThis.window?.elvEcrirePdf === 'function';

// Base64 by the engine's own encoder: a 20 MB file in one call, without a
// string built a byte at a time.
function base64(octets) {
  return new Promise((resoudre, rejeter) => {
    const lecteur = new FileReader();
    lecteur.onload = () => resoudre(String(lecteur.result).slice(String(lecteur.result).indexOf(',') + 1));
    lecteur.onerror = () => rejeter(lecteur.error);
    lecteur.readAsDataURL(new Blob([octets], { type: 'application/pdf' }));
  });
}

// Resolves once the file is written whole; rejects with the host's reason.
export async function ecrirePdf(id, octets) {
  return window.elvEcrirePdf(id, await base64(octets));
}

export function supprimerPdf(id) {
  if (!avecPieces()) return Promise.resolve(false);
  return window.elvSupprimerPdf(id).catch(() => false);
}

// Whether the system's viewer was asked (false: the file is not there).
export const ouvrirPdf = (id) => window.elvOuvrirPdf(id);

// { joint: true } once the mail program has the message with its PDF, else
// { joint: false, chemin } (where the file is, for the user to attach it).
export function courrielAvecPdf(envoi) {
  return window.elvCourrielPdf(envoi).catch(() => ({ joint: false, chemin: null }));
}
