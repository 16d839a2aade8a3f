// The daily pass: prepares follow-ups and close proposals, never sends anything,
// and says in one journal line what it did. Also the day simulator.
import { etat, jour, heure, noter, ajouterAuJournal } from './etat.js';
import { rediger, canalPour } from './redaction.js';

// Least number of days between the first follow-up and the second.
const ECART_RELANCES = 3;

// A pass over thousands of quotes names the first few and counts the others,
// so that its line, kept in the record, stays short. The names come as
// typed and only those named are escaped for the line's markup.
const NOMS_NOMMES = 10;

function noms(liste) {
  const nommes = liste.slice(0, NOMS_NOMMES).map(Elv.esc);
  if (liste.length <= NOMS_NOMMES) return nommes.join(', ');
  const reste = liste.length - NOMS_NOMMES;
  return [...nommes, '… et ' + Elv.nombre(reste) + ' ' + Elv.pluriel(reste, 'autre', 'autres')].join(', ');
}

// The text is drafted when first read (a card drawn, the record written
// after the frame), from copies of the quote and settings taken at the pass,
// so it is the same text whenever that happens: a day's first pass over
// thousands of quotes then no longer holds the first picture back. One getter
// and setter for every item, their state kept aside: an accessor made per
// item would give each its own shape, and the engine would hold them all as
// slow dictionaries that every walk of the list pays for.
const BROUILLONS = new WeakMap();
const TEXTE_DIFFERE = {
  get() {
    const b = BROUILLONS.get(this);
    if (b.d) {
      b.texte = rediger(b.d, b.n, { canal: b.canal, J: b.J, reglages: b.reglages });
      b.d = null;
    }
    return b.texte;
  },
  set(t) {
    const b = BROUILLONS.get(this);
    b.d = null;
    b.texte = t;
  },
  enumerable: true,
  configurable: true,
};

// A follow-up item drafted for quote d, number n, on day J. The first one
// offered is noted on the quote: from then on it may be proposed for closing.
// `reglages`: the settings' copy the draft is made from, one for a whole pass.
export function preparerRelance(d, n, J, j = Elv.ecartJours(d.dateEnvoi, J), reglages = { ...etat.reglages }) {
  if (n === 1 && !d.premiereProposee) d.premiereProposee = J;
  const canal = canalPour(d, n);
  const it = { id: 'v-' + d.id + '-' + n, type: 'relance', devisId: d.id, n };
  Object.defineProperty(it, 'texte', TEXTE_DIFFERE);
  it.canal = canal;
  it.jour = J;
  it.j = j;
  it.modifie = false;
  // Until drafted, `d` holds the quote's copy.
  BROUILLONS.set(it, { d: { ...d }, n, canal, J, reglages, texte: undefined });
  return it;
}

// A call-back asked for a day, not yet made.
export function estRappelDu(d, J) {
  const r = d.reponse;
  return Boolean(r && typeof r.rappel === 'string' && r.rappel <= J && !r.appele);
}

export function boucle(origine) {
  const J = jour();
  const { r1, r2, arret } = etat.reglages;

  // Done items stay through their own day only.
  etat.aValider = etat.aValider.filter((it) => !it.fait || it.fait.jour === J);
  const ouverts = new Set(etat.aValider.filter((it) => !it.fait).map((it) => it.devisId));

  const attente = etat.devis.filter((d) => d.statut === 'attente');
  const relances = [];
  // The settings as the pass found them, copied once for all its drafts.
  let reglages = null;
  const classer = [];
  const nomsRelances = [];
  const nomsClasser = [];
  for (const d of attente) {
    if (ouverts.has(d.id)) continue;
    if (d.reporteJusqu && J < d.reporteJusqu) continue;
    const j = Elv.ecartJours(d.dateEnvoi, J);
    const envoyees = Array.isArray(d.relances) ? d.relances : [];
    const n = envoyees.length;
    // A quote never followed up gets its first follow-up before any talk of
    // closing it (one typed or imported late); the close also waits a few
    // days after the last follow-up sent.
    const offerte = n > 0 || Boolean(d.premiereProposee);
    const derniere = n > 0 ? envoyees[n - 1].jour : null;
    const repos = !derniere || !(Elv.ecartJours(derniere, J) < ECART_RELANCES);
    if (j >= arret && offerte && repos) {
      classer.push({ id: 'c-' + d.id, type: 'classer', devisId: d.id, jour: J, j });
      nomsClasser.push(d.client);
    } else if ((n === 0 && j >= r1)
      || (n === 1 && j >= r2 && Elv.ecartJours(envoyees[0].jour, J) >= ECART_RELANCES)) {
      relances.push(preparerRelance(d, n + 1, J, j, reglages ??= { ...etat.reglages }));
      nomsRelances.push(d.client + (n === 1 ? ' (2e relance)' : ''));
    }
  }
  // Call-backs fall due on their day, once: the call made is noted on the answer.
  const rappels = [];
  const nomsRappels = [];
  for (const d of etat.devis) {
    if (d.statut !== 'rappeler' || ouverts.has(d.id) || !estRappelDu(d, J)) continue;
    rappels.push({ id: 'r-' + d.id, type: 'rappel', devisId: d.id, jour: J, j: Elv.ecartJours(d.dateEnvoi, J) });
    nomsRappels.push(d.client);
  }
  // The quote sent longest ago first; the sort is stable, so ties keep list order.
  const parAge = (a, b) => b.j - a.j;
  // One at a time: a spread of thousands of items would overflow the call stack.
  for (const it of relances.sort(parAge)) etat.aValider.push(it);
  for (const it of classer.sort(parAge)) etat.aValider.push(it);
  for (const it of rappels) etat.aValider.push(it);

  let ligne = '<b>Passage' + (origine === 'simulateur' ? ' (jour simulé)' : '') + '</b> : '
    + attente.length + ' ' + Elv.pluriel(attente.length, 'devis vérifié', 'devis vérifiés') + '.';
  if (relances.length) {
    ligne += ' ' + relances.length + ' '
      + Elv.pluriel(relances.length, 'relance préparée', 'relances préparées')
      + ' (' + noms(nomsRelances) + ').';
  }
  if (classer.length) {
    ligne += ' ' + classer.length + ' à classer après J+' + arret + ' (' + noms(nomsClasser) + ').';
  }
  if (rappels.length) {
    ligne += ' ' + rappels.length + ' ' + Elv.pluriel(rappels.length, 'client à rappeler', 'clients à rappeler')
      + ' (' + noms(nomsRappels) + ').';
  }
  if (!relances.length && !classer.length && !rappels.length) ligne += " Rien à relancer aujourd'hui.";
  const h = heure();
  ajouterAuJournal({ jour: J, heure: h, type: 'boucle', texte: Elv.typo(ligne), html: true });
  etat.derniereBoucle = J;
  etat.derniereBoucleHeure = h;
}

// One simulated day at a time, each with its own pass and journal line.
export function changerJour(n, origine = 'simulateur') {
  for (let i = 0; i < n; i++) {
    etat.decalage = (etat.decalage || 0) + 1;
    boucle(origine);
  }
}

// Back to the real date. No pass here: the next day check sees that the last
// pass was on a simulated day and runs today's.
export function revenirAujourdhui() {
  etat.decalage = 0;
  noter('boucle', 'Retour à la date du jour.');
}
