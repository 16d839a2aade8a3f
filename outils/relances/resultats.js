// What following up earns: the figures of the results window, worked out from
// the quotes alone (sending day, amount, status, answer day, follow-ups), for
// a period ending on the tool's current day. Pure: the screen draws them, the
// export writes them.
import { CANAUX, montantDe } from './etat.js';
import { canalDe } from './redaction.js';

// Period code → the chooser's label, in the order of its buttons.
export const PERIODES = { '12mois': '12 derniers mois', annee: 'Cette année', tout: 'Tout' };
export const PERIODE_DEFAUT = '12mois';

// Rows of the step table: the decided quotes by the follow-ups they had
// before their answer, two or more in the last row.
export const ETAPES = ['Sans relance', 'Après 1 relance', 'Après 2 relances'];

// A quote is decided once accepted, refused or closed; closed counts as lost.
const DECIDES = new Set(['accepte', 'refuse', 'classe']);

// The chart shows at most this many months, the latest ones.
export const MOIS_MAX = 12;

const estObjet = (v) => v !== null && typeof v === 'object';

// An ISO day as the number AAAAMMJJ, which orders as the days do, or -1 for
// anything else. Read by character codes: each of thousands of quotes holds
// several days, and nothing here should make garbage of them.
function lire(j) {
  if (typeof j !== 'string' || j.length !== 10 || j.charCodeAt(4) !== 45 || j.charCodeAt(7) !== 45) return -1;
  let n = 0;
  for (let i = 0; i < 10; i++) {
    if (i === 4 || i === 7) continue;
    const c = j.charCodeAt(i) - 48;
    if (c < 0 || c > 9) return -1;
    n = n * 10 + c;
  }
  const m = Math.floor(n / 100) % 100;
  return m >= 1 && m <= 12 ? n : -1;
}

// Days since 1 January 1970 of a day AAAAMMJJ. Plain calendar arithmetic,
// the same differences as the kit's without building two dates per quote; a
// day past its month's end counts on into the next month, as the kit does.
function jours(n) {
  const m = Math.floor(n / 100) % 100;
  const a = Math.floor(n / 10000) - (m <= 2 ? 1 : 0);
  const ere = Math.floor(a / 400);
  const an = a - ere * 400;
  const jourAn = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + (n % 100) - 1;
  return ere * 146097 + an * 365 + Math.floor(an / 4) - Math.floor(an / 100) + jourAn - 719468;
}

export function numeroJour(j) {
  const n = lire(j);
  return n < 0 ? NaN : jours(n);
}

// Months as numbers AAAAMM: `n` months after one, and as the text "AAAA-MM".
const moisPlus = (c, n) => {
  const k = Math.floor(c / 100) * 12 + (c % 100) - 1 + n;
  return Math.floor(k / 12) * 100 + (k % 12) + 1;
};
const texteMois = (c) => `${String(Math.floor(c / 100)).padStart(4, '0')}-${String(c % 100).padStart(2, '0')}`;
const moisDe = (j) => Math.floor(lire(j) / 100);

// The first and last sending days of a period ending on the day J; null for
// no bound. The last twelve months are whole months: the current one and the
// eleven before, so that the chart's months are all whole but the last.
export function bornes(periode, J) {
  if (periode === 'annee') return { debut: J.slice(0, 4) + '-01-01', fin: J };
  if (periode === 'tout') return { debut: null, fin: null };
  return { debut: texteMois(moisPlus(moisDe(J), -11)) + '-01', fin: J };
}

const ligneVide = () => ({ decides: 0, acceptes: 0, montant: 0 });
const moisVide = (c) => ({ mois: texteMois(c), envoyes: 0, envoye: 0, decides: 0, acceptes: 0, accepte: 0 });

// The figures of a period for the quotes `devis` on the day J:
// - envoyes, acceptes, apresRelance: { nombre, montant };
// - decides: accepted, refused or closed; delaiMedian: days from sending to
//   the answer of the accepted and refused quotes (null when none);
// - etapes (3 rows) and canaux (one per channel code, in the order of CANAUX):
//   { decides, acceptes, montant } with the accepted amount;
// - mois: the chart's months, oldest first, { mois: "AAAA-MM", envoyes,
//   envoye, decides, acceptes, accepte }, by sending month.
// A follow-up counts for a decided quote when it was recorded on or before
// its answer day (a quote answered on the day of a follow-up answered it);
// its channel is the one recorded with it, else the quote's own.
export function calculerResultats(devis, J, periode = PERIODE_DEFAUT) {
  const code = Object.hasOwn(PERIODES, periode) ? periode : PERIODE_DEFAUT;
  const { debut, fin } = bornes(code, J);
  const de = debut === null ? -1 : lire(debut);
  const a = fin === null ? Infinity : lire(fin);
  const r = {
    periode: code, debut, fin,
    envoyes: { nombre: 0, montant: 0 },
    acceptes: { nombre: 0, montant: 0 },
    decides: 0,
    apresRelance: { nombre: 0, montant: 0 },
    delaiMedian: null,
    etapes: ETAPES.map(ligneVide),
    canaux: Object.keys(CANAUX).map((canal) => ({ canal, ...ligneVide() })),
    mois: [],
  };
  const parCanal = new Map(r.canaux.map((c) => [c.canal, c]));
  const parMois = new Map();
  let premier = Infinity;
  let dernier = -1;
  const delais = [];

  for (const d of devis) {
    const envoi = lire(d.dateEnvoi);
    // A day that does not read belongs to "Tout" only, and to no month.
    if (debut !== null && !(envoi >= de && envoi <= a)) continue;
    const montant = montantDe(d);
    r.envoyes.nombre++;
    r.envoyes.montant += montant;
    let m = null;
    if (envoi >= 0) {
      const c = Math.floor(envoi / 100);
      m = parMois.get(c);
      if (!m) {
        m = moisVide(c);
        parMois.set(c, m);
        if (c < premier) premier = c;
        if (c > dernier) dernier = c;
      }
      m.envoyes++;
      m.envoye += montant;
    }
    if (!DECIDES.has(d.statut)) continue;
    r.decides++;
    if (m) m.decides++;
    const accepte = d.statut === 'accepte';
    const reponse = estObjet(d.reponse) ? lire(d.reponse.jour) : -1;
    // Follow-ups are recorded only while a quote waits: one without a
    // readable day, or a quote without an answer day, keeps them all.
    let n = 0;
    let derniere = null;
    if (Array.isArray(d.relances)) {
      for (const x of d.relances) {
        if (!estObjet(x)) continue;
        if (reponse < 0 || lire(x.jour) <= reponse) {
          n++;
          derniere = x;
        }
      }
    }
    const etape = r.etapes[n < 2 ? n : 2];
    etape.decides++;
    const canal = derniere && parCanal.get(Object.hasOwn(CANAUX, derniere.canal) ? derniere.canal : canalDe(d));
    if (canal) canal.decides++;
    if (accepte) {
      r.acceptes.nombre++;
      r.acceptes.montant += montant;
      etape.acceptes++;
      etape.montant += montant;
      if (canal) {
        canal.acceptes++;
        canal.montant += montant;
      }
      if (m) {
        m.acceptes++;
        m.accepte += montant;
      }
      if (n > 0) {
        r.apresRelance.nombre++;
        r.apresRelance.montant += montant;
      }
    }
    if (reponse >= 0 && envoi >= 0 && d.statut !== 'classe') {
      const delai = jours(reponse) - jours(envoi);
      if (delai >= 0) delais.push(delai);
    }
  }

  r.delaiMedian = mediane(delais);
  r.mois = moisDuGraphique(code, J, premier, dernier).map((c) => parMois.get(c) || moisVide(c));
  return r;
}

// The middle value; with an even count, the mean of the two middle ones.
function mediane(valeurs) {
  if (valeurs.length === 0) return null;
  const t = Float64Array.from(valeurs).sort();
  const k = t.length >> 1;
  return t.length % 2 ? t[k] : (t[k - 1] + t[k]) / 2;
}

// The months the chart shows (AAAAMM), oldest first: those of the period up
// to the current month ("Tout": from the first quote's month, on to a later
// one if a quote is dated after today), the last MOIS_MAX of them.
function moisDuGraphique(periode, J, premier, dernier) {
  const courant = moisDe(J);
  let debut;
  let fin = courant;
  if (periode === 'annee') debut = Math.floor(courant / 100) * 100 + 1;
  else if (periode === 'tout') {
    debut = Math.min(premier, courant);
    if (dernier > fin) fin = dernier;
  } else debut = moisPlus(courant, -(MOIS_MAX - 1));
  const mois = [];
  for (let c = fin; c >= debut && mois.length < MOIS_MAX; c = moisPlus(c, -1)) mois.unshift(c);
  return mois;
}

// A rate as a whole percent in French form ("40 %", no-break space), "—"
// when nothing was decided.
export function pourcent(acceptes, decides) {
  return decides > 0 ? Math.round((100 * acceptes) / decides) + '\u00a0%' : '—';
}

// "octobre 2026" and "oct." for a month "AAAA-MM"; the short form is the
// kit's short date of the month's first day, without the day.
export const moisLong = (cle) => Elv.MOIS[Number(cle.slice(5, 7)) - 1] + ' ' + cle.slice(0, 4);
export const moisCourt = (cle) => Elv.dateCourte(cle + '-01').replace(/^1\s/, '');

// Amounts in the export's form: a plain number with a decimal comma.
const montantCSV = (n) => String(Elv.arrondi(n)).replace('.', ',');
const tauxCSV = (acceptes, decides) => (decides > 0 ? String(Math.round((100 * acceptes) / decides)) : '');

const COLONNES = [
  { titre: 'tableau', cle: 'tableau' },
  { titre: 'ligne', cle: 'ligne' },
  { titre: 'envoyes', val: (l) => l.envoyes ?? '' },
  { titre: 'montant_envoye', val: (l) => (l.envoye === undefined ? '' : montantCSV(l.envoye)) },
  { titre: 'decides', cle: 'decides' },
  { titre: 'acceptes', cle: 'acceptes' },
  { titre: 'taux_pourcent', val: (l) => tauxCSV(l.acceptes, l.decides) },
  { titre: 'montant_accepte', val: (l) => montantCSV(l.accepte) },
];

// The export of the figures, in the dialect of the quotes' export (";",
// CR LF): one table whose first column names the part: "ensemble" for the
// period, "etape", "canal", then "mois" (month/year, oldest first).
export function texteResultats(r) {
  const lignes = [
    {
      tableau: 'ensemble', ligne: PERIODES[r.periode], envoyes: r.envoyes.nombre, envoye: r.envoyes.montant,
      decides: r.decides, acceptes: r.acceptes.nombre, accepte: r.acceptes.montant,
    },
    ...r.etapes.map((e, i) => ({ tableau: 'etape', ligne: ETAPES[i], decides: e.decides, acceptes: e.acceptes, accepte: e.montant })),
    ...r.canaux.map((c) => ({ tableau: 'canal', ligne: CANAUX[c.canal], decides: c.decides, acceptes: c.acceptes, accepte: c.montant })),
    ...r.mois.map((m) => ({
      tableau: 'mois', ligne: m.mois.slice(5, 7) + '/' + m.mois.slice(0, 4), envoyes: m.envoyes, envoye: m.envoye,
      decides: m.decides, acceptes: m.acceptes, accepte: m.accepte,
    })),
  ];
  return Elv.csv.ecrire(COLONNES, lignes);
}
