// What a quote's PDF says, read from its text: the pieces of text with their
// place on the page (as PDF.js gives them) become lines and blocks, and the
// quote's fields are looked for in them. Pure: no DOM, no PDF.js.

// Pieces closer than this (points) in height are on one line; a gap wider than
// this between two pieces of a line starts another cell (a column, a table cell).
const MEME_LIGNE = 3;
const ECART_CELLULE = 14;
// A block's lines follow each other within this many line heights, in a column
// that starts within this many points of the block's.
const SAUT_BLOC = 2.2;
const MEME_COLONNE = 30;
const LIGNES_BLOC = 8;

// Less than this many letters or digits in the whole document: a scan.
export const TEXTE_MINIMUM = 10;

// morceaux: [{ texte, x, y, largeur, hauteur, page }], y from the top of the page.
// Gives the lines in reading order: [{ page, y, hauteur, cellules: [{ texte, x }], texte }],
// `texte` being the cells joined by a tab.
export function lignesDe(morceaux) {
  const tries = morceaux.filter((m) => m.texte && m.texte.trim())
    .sort((a, b) => a.page - b.page || a.y - b.y || a.x - b.x);
  const lignes = [];
  for (const m of tries) {
    const l = lignes.at(-1);
    if (l && l.page === m.page && Math.abs(l.y - m.y) <= MEME_LIGNE) l.morceaux.push(m);
    else lignes.push({ page: m.page, y: m.y, hauteur: m.hauteur || 10, morceaux: [m] });
  }
  return lignes.map((l) => {
    const cellules = [];
    let fin = -Infinity;
    for (const m of l.morceaux.sort((a, b) => a.x - b.x)) {
      const c = cellules.at(-1);
      const ecart = m.x - fin;
      if (c && ecart < ECART_CELLULE) c.texte += (ecart > 1 && !/\s$/.test(c.texte) ? ' ' : '') + m.texte;
      else cellules.push({ texte: m.texte, x: m.x });
      fin = Math.max(fin, m.x + (m.largeur || 0));
    }
    for (const c of cellules) c.texte = c.texte.replace(/\s+/g, ' ').trim();
    const propres = cellules.filter((c) => c.texte);
    return { page: l.page, y: l.y, hauteur: l.hauteur, cellules: propres, texte: propres.map((c) => c.texte).join('\t') };
  });
}

export const estScan = (lignes) => lignes.map((l) => l.texte).join('').replace(/[^\p{L}\p{N}]/gu, '').length
  < TEXTE_MINIMUM;

const MOIS = ['janvier', 'fevrier', 'mars', 'avril', 'mai', 'juin', 'juillet', 'aout', 'septembre', 'octobre',
  'novembre', 'decembre'];
const sansAccents = (t) => t.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
const deux = (n) => String(n).padStart(2, '0');

function jourIso(a, m, j) {
  if (a < 100) a += 2000;
  const d = new Date(Date.UTC(a, m - 1, j));
  if (d.getUTCFullYear() !== a || d.getUTCMonth() !== m - 1 || d.getUTCDate() !== j) return null;
  return a + '-' + deux(m) + '-' + deux(j);
}

const DATE_CHIFFRES = /(?<!\d)(\d{1,2})[/.-](\d{1,2})[/.-](\d{4}|\d{2})(?!\d)/;
const DATE_LETTRES = new RegExp('(?<!\\d)(1er|\\d{1,2})\\s+(' + MOIS.join('|') + ')\\s+(\\d{4})(?!\\d)', 'i');

// The first calendar day written in the text, as an ISO day, or null.
export function lireDate(texte) {
  const t = sansAccents(String(texte));
  const c = DATE_CHIFFRES.exec(t);
  const l = DATE_LETTRES.exec(t);
  const premier = [c, l].filter(Boolean).sort((a, b) => a.index - b.index)[0];
  if (!premier) return null;
  if (premier === c) return jourIso(Number(c[3]), Number(c[2]), Number(c[1]));
  return jourIso(Number(l[3]), MOIS.indexOf(l[2].toLowerCase()) + 1, l[1].toLowerCase() === '1er' ? 1 : Number(l[1]));
}

// Amounts as French quotes write them: "2 400,00 €", "2.400,00", "2400.50",
// never a percentage.
const MONTANT = /(?<![\d.,])(\d{1,3}(?:[ \u00a0\u202f.]\d{3})+|\d+)(?:[,.](\d{1,2}))?(?![\d%]|\s%|[,.]\d)/g;

export function lireMontants(texte) {
  const liste = [];
  for (const m of String(texte).matchAll(MONTANT)) {
    const entier = m[1].replace(/[ \u00a0\u202f.]/g, '');
    liste.push(Number(entier + (m[2] ? '.' + m[2] : '')));
  }
  return liste;
}

// The quote's total: TTC when there is one (or "net à payer"), else the largest
// "Total" line; the amount is the line's last.
function total(lignes) {
  const ttc = [];
  const autres = [];
  for (const l of lignes) {
    const t = sansAccents(l.texte).toLowerCase();
    if (!/\btotal|net a payer/.test(t)) continue;
    const montants = lireMontants(l.texte.replace(/\b(?:ttc|ht)\b/gi, ''));
    if (!montants.length) continue;
    const m = montants.at(-1);
    if (/\bttc\b|net a payer/.test(t)) ttc.push(m);
    else if (!/\btva\b/.test(t)) autres.push(m);
  }
  const liste = ttc.length ? ttc : autres;
  return liste.length ? Math.max(...liste) : null;
}

const NUMERO = /(?:devis\s*(?:n\s*[°ºo]|num[ée]ro)\s*\.?\s*:?|n\s*[°ºo]\s*(?:de|du)\s*devis\s*:?|devis\s*:|r[ée]f[ée]rence\s*:?)\s*([A-Za-z0-9][A-Za-z0-9_/.-]*)/i;

function numero(lignes) {
  for (const l of lignes) {
    const m = NUMERO.exec(l.texte);
    if (m && /\d/.test(m[1])) return m[1].replace(/[.]+$/, '');
  }
  return null;
}

// Days written next to these words are not the quote's own.
const AUTRE_DATE = /valid|valable|echeance|expir|debut|livraison|intervention|travaux|naissance|paiement/;

function date(lignes) {
  const candidates = lignes.filter((l) => !AUTRE_DATE.test(sansAccents(l.texte).toLowerCase()));
  const nommee = candidates.find((l) => /\bdate\b|\ble\s+(?:1er|\d)|fait a/.test(sansAccents(l.texte).toLowerCase())
    && lireDate(l.texte));
  const l = nommee || candidates.find((x) => lireDate(x.texte));
  return l ? lireDate(l.texte) : null;
}

const ETIQUETTE_CLIENT = /^(?:client|destinataire|adress[ée]e? [àa]|[àa] l'attention de|factur[ée]e? [àa])\s*:?\s*/i;
const CIVILITE = /^(?:m\.|mme|mlle|mr|monsieur|madame|docteur|dr|sarl|sas|sasu|sci|eurl|soci[ée]t[ée]|syndic|mairie|association)(?:\s|$)/i;
const EMAIL = /[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}/;
const TEL = /(?:\+33\s?(?:\(0\)\s?)?|(?<!\d)0)[1-9](?:[\s.-]?\d{2}){4}(?!\d)/;

// The cells under `depart` in its column, while they follow each other.
function bloc(lignes, iLigne, x) {
  const cellules = [];
  let derniere = lignes[iLigne];
  for (let i = iLigne + 1; i < lignes.length && cellules.length < LIGNES_BLOC; i++) {
    const l = lignes[i];
    if (l.page !== derniere.page || l.y - derniere.y > SAUT_BLOC * Math.max(derniere.hauteur, 8)) break;
    const c = l.cellules.find((k) => Math.abs(k.x - x) <= MEME_COLONNE);
    if (!c) continue;
    cellules.push(c.texte);
    derniere = l;
  }
  return cellules;
}

// The addressee: the block under "Client :" (or the like), else the first block
// that starts with a title or a company's form, on the first page.
function destinataire(lignes) {
  for (let i = 0; i < lignes.length; i++) {
    for (const c of lignes[i].cellules) {
      const m = ETIQUETTE_CLIENT.exec(c.texte);
      if (!m) continue;
      // The name after the label, in the same cell or the next one of its line.
      const voisine = lignes[i].cellules[lignes[i].cellules.indexOf(c) + 1];
      const reste = c.texte.slice(m[0].length).trim() || (voisine ? voisine.texte : '');
      const suite = bloc(lignes, i, c.x);
      if (reste) return { nom: reste, lignes: voisine && !c.texte.slice(m[0].length).trim() ? bloc(lignes, i, voisine.x) : suite };
      if (suite.length) return { nom: suite[0], lignes: suite.slice(1) };
    }
  }
  for (let i = 0; i < lignes.length && lignes[i].page === lignes[0].page; i++) {
    const c = lignes[i].cellules.find((k) => CIVILITE.test(k.texte));
    if (c) return { nom: c.texte, lignes: bloc(lignes, i, c.x) };
  }
  return null;
}

const OBJET = /^objet\s*:\s*(.+)$/i;

// The fields found, only those: { numero, client, objet, montant, dateEnvoi, email, tel }.
export function champsDuDevis(lignes) {
  const champs = {};
  const n = numero(lignes);
  if (n) champs.numero = n;
  const d = destinataire(lignes);
  if (d) {
    champs.client = d.nom;
    for (const t of d.lignes) {
      const e = EMAIL.exec(t);
      if (e && !champs.email) champs.email = e[0];
      const tel = TEL.exec(t);
      if (tel && !champs.tel) champs.tel = tel[0].replace(/\s+/g, ' ');
    }
  }
  for (const l of lignes) {
    const o = l.cellules.map((c) => OBJET.exec(c.texte)).find(Boolean);
    if (o) {
      champs.objet = o[1].trim();
      break;
    }
  }
  const m = total(lignes);
  if (m !== null) champs.montant = m;
  const j = date(lignes);
  if (j) champs.dateEnvoi = j;
  return champs;
}
