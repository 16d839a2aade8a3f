// Seeded generators of bad input, shared by the Node and the page tests.

// A small seeded generator, so a failure can be replayed.
export function hasard(graine) {
  let s = graine >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ENTETES = ['client', 'Nom', 'Société', 'montant', 'Montant TTC (€)', 'prix', 'HT', "Date d'envoi", 'date_envoi',
  'Envoyé le', 'date', 'E-mail', 'courriel', 'Téléphone', 'Tél.', 'N° du devis', 'N°', 'ref', 'Objet', 'Libellé', '', 'x', '"'];
const CELLULES = ['Mme Martin', '', ' ', '4 200,00', '1.234,56', '12 €', 'abc', '1e999', '-3', '02/10/2026', '2/10/26',
  '2026-10-02', '31/02/2026', '45/13/2026', 'a@example.com', '06 12 34 56 78', '"', '""', '"a;b"', 'x"y', '\ud800',
  '<b>gras</b>', '&amp;', 'é\u00a0è', '\u2028', '\ufeff', 'toString', '__proto__', 'constructor'];

export function genererCSV(alea) {
  const pick = (t) => t[Math.floor(alea() * t.length)];
  const sep = pick([';', ',', '\t', '|', ' ']);
  const fin = pick(['\n', '\r\n', '\r']);
  const lignes = [];
  const nCols = 1 + Math.floor(alea() * 9);
  lignes.push(Array.from({ length: nCols }, () => pick(ENTETES)).join(sep));
  const nLignes = Math.floor(alea() * 12);
  for (let i = 0; i < nLignes; i++) {
    if (alea() < 0.15) { lignes.push(pick(['', '   ', sep + sep])); continue; }
    const cols = Array.from({ length: Math.floor(alea() * (nCols + 3)) }, () => {
      let c = pick(CELLULES);
      if (alea() < 0.2) c = '"' + c.replace(/"/g, '""') + (alea() < 0.9 ? '"' : '');
      if (alea() < 0.01) c = 'x'.repeat(100000 + Math.floor(alea() * 100000));
      if (alea() < 0.05) c += pick([';', ',', '\n', '\r', '\t']);
      return c;
    });
    lignes.push(cols.join(sep));
  }
  let t = lignes.join(fin);
  if (alea() < 0.3) t = '\ufeff' + t;
  if (alea() < 0.1) t = t.slice(0, Math.floor(alea() * t.length));
  if (alea() < 0.05) t = Array.from({ length: 50 }, () => String.fromCharCode(Math.floor(alea() * 0x10000))).join('');
  return t;
}

// Any value a JSON file can hold, with a bias towards the tool's own keys.
function valeurAuHasard(alea, profondeur = 0) {
  const pick = (t) => t[Math.floor(alea() * t.length)];
  const r = alea();
  if (profondeur > 3 || r < 0.5) return pick([null, true, false, 0, -1, 3.5, 1e308, '', 'x', '<b>x</b>', '2026-10-12', 'attente', '2 400']);
  if (r < 0.75) return Array.from({ length: Math.floor(alea() * 4) }, () => valeurAuHasard(alea, profondeur + 1));
  const o = {};
  for (let i = Math.floor(alea() * 5); i > 0; i--) {
    o[pick(['id', 'devis', 'aValider', 'journal', 'reglages', 'relances', 'statut', 'montant', 'texte', 'html', 'jour', 'fait', 'decalage'])] = valeurAuHasard(alea, profondeur + 1);
  }
  return o;
}

// A backup of `modele` with a few things broken: top-level keys, then entries
// of the three lists; sometimes cut short so that it is not JSON any more.
export function sauvegardeCassee(alea, modele) {
  const cles = Object.keys(modele);
  const b = JSON.parse(JSON.stringify(modele));
  for (let k = Math.floor(alea() * 4); k >= 0; k--) {
    const cle = cles[Math.floor(alea() * cles.length)];
    if (alea() < 0.3) delete b[cle]; else b[cle] = valeurAuHasard(alea);
  }
  for (const liste of [b.devis, b.aValider, b.journal]) {
    if (!Array.isArray(liste) || !liste.length || alea() < 0.5) continue;
    const j = Math.floor(alea() * liste.length);
    if (alea() < 0.3) liste[j] = valeurAuHasard(alea);
    else if (liste[j] && typeof liste[j] === 'object') {
      const champs = Object.keys(liste[j]);
      liste[j][champs[Math.floor(alea() * champs.length)] ?? 'id'] = valeurAuHasard(alea);
    }
  }
  let texte = JSON.stringify(b);
  if (alea() < 0.05) texte = texte.slice(0, Math.floor(alea() * texte.length));
  return texte;
}
