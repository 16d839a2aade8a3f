// Prepared follow-ups follow what they were drafted from: the quote, the
// step's wording and channel, the signature. A draft the user has not touched
// is written again; one he edited keeps his words and carries a notice, so
// that he reads it again before it leaves.
import { etat, devisPar, itemsDe } from './etat.js';
import { rediger, canalPour, etape } from './redaction.js';

// Why an edited draft may no longer fit: its quote or the settings changed.
export const AVIS = {
  devis: 'Le devis a changé depuis la rédaction de ce message : relisez-le avant de l\'envoyer.',
  reglages: 'Vos formulations ont changé depuis : ce message, modifié à la main, est gardé tel quel.',
};

const ouvertes = (devisId) => (devisId === undefined ? etat.aValider : itemsDe(devisId))
  .filter((it) => !it.fait && it.type === 'relance');

// Whether the user changed the text. Items of older records carry no mark:
// their text counts as untouched when it is still what was drafted from the
// sources as they were before the change.
function modifie(it, avantDevis, avantReglages) {
  if (typeof it.modifie === 'boolean') return it.modifie;
  return it.texte !== rediger(avantDevis, it.n, { reglages: avantReglages, canal: it.canal, J: it.jour });
}

// Redrafts or marks one item. `canal`: the channel it goes by from now on,
// for an untouched draft.
function suivre(it, d, avantDevis, avantReglages, raison, canal = it.canal) {
  if (modifie(it, avantDevis, avantReglages)) {
    const avant = rediger(avantDevis, it.n, { reglages: avantReglages, canal: it.canal });
    const apres = rediger(d, it.n, { canal: it.canal });
    if (avant !== apres) it.avis = raison;
    return false;
  }
  it.canal = canal;
  it.texte = rediger(d, it.n, { canal });
  it.modifie = false;
  delete it.avis;
  return true;
}

// After a quote's fields changed (`avant`: a copy of the quote before). An
// untouched draft on the channel the quote gave it takes the quote's new one
// (an address removed, another channel chosen); one chosen on the item stays.
export function suivreDevis(d, avant) {
  for (const it of ouvertes(d.id)) {
    const canal = canalPour(avant, it.n) === it.canal ? canalPour(d, it.n) : it.canal;
    suivre(it, d, avant, etat.reglages, 'devis', canal);
  }
}

// After the settings changed (`avant`: a copy of them before). An untouched
// draft also takes the step's channel when that setting changed.
export function suivreReglages(avant) {
  const canaux = (r, n) => (r.canaux && typeof r.canaux === 'object' ? r.canaux[etape(n)] ?? null : null);
  for (const it of ouvertes()) {
    const d = devisPar(it.devisId);
    if (!d) continue;
    const canal = canaux(avant, it.n) === canaux(etat.reglages, it.n) ? it.canal : canalPour(d, it.n);
    suivre(it, d, d, avant, 'reglages', canal);
  }
}

// A channel chosen on the item: an untouched draft takes that channel's
// wording (a short text, the attachment's sentence by e-mail only).
export function suivreCanal(it) {
  const d = devisPar(it.devisId);
  if (!d || it.type !== 'relance' || it.modifie !== false) return;
  it.texte = rediger(d, it.n, { canal: it.canal });
}
