// Reads a quote's PDF in the page with PDF.js, fetched the first time a PDF is chosen.
import { lignesDe, estScan, champsDuDevis } from './lecture-pdf.js';
import { chargeur } from './lecteurs.js';

const TRAVAILLEUR = 'lecteurs/pdf.worker.min.mjs';

const chargerLecteur = chargeur('lecteurs/pdf.min.mjs', (pdfjs, base) => {
  pdfjs.GlobalWorkerOptions.workerSrc = new URL(TRAVAILLEUR, base).href;
  return pdfjs;
});

async function morceauxDe(document) {
  const morceaux = [];
  for (let n = 1; n <= document.numPages; n++) {
    const page = await document.getPage(n);
    const hauteur = page.getViewport({ scale: 1 }).height;
    const contenu = await page.getTextContent();
    for (const item of contenu.items) {
      if (typeof item.str !== 'string') continue;
      const [, , c, d, e, f] = item.transform;
      morceaux.push({
        texte: item.str, x: e, y: hauteur - f, largeur: item.width, hauteur: item.height || Math.hypot(c, d), page: n,
      });
    }
    page.cleanup();
  }
  return morceaux;
}

// { ok: true, champs } or { ok: false, raison: 'scan' | 'protege' | 'endommage' | 'lecteur' }.
export async function lirePdf(octets) {
  let pdfjs;
  try {
    pdfjs = await chargerLecteur();
  } catch {
    return { ok: false, raison: 'lecteur' };
  }
  // PDF.js takes the bytes it is given away to its worker: a copy goes.
  const tache = pdfjs.getDocument({ data: octets.slice(), isEvalSupported: false, disableFontFace: true });
  let document;
  try {
    document = await tache.promise;
  } catch (e) {
    return { ok: false, raison: e && e.name === 'PasswordException' ? 'protege' : 'endommage' };
  }
  try {
    const lignes = lignesDe(await morceauxDe(document));
    if (estScan(lignes)) return { ok: false, raison: 'scan' };
    return { ok: true, champs: champsDuDevis(lignes) };
  } catch {
    return { ok: false, raison: 'endommage' };
  } finally {
    tache.destroy();
  }
}
