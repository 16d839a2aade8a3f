// Which column of an imported file is which field of a quote: the header row
// found under any title rows, each header matched against the fields'
// aliases, and the user's own choice where he made one. Pure.

// Aliases of each field, in order of preference, as folded headers begin
// (Elv.normaliser): "N° devis" folds to "n devis", "Tél." to "tel". Status,
// channel, answer day and follow-ups sent come from the tool's own export
// and from other programs' exports. TTC before HT, whichever comes first.
export const ALIAS = {
  client: ['client', 'nom du client', 'raison sociale', 'nom', 'societe', 'tiers', 'contact', 'interlocuteur'],
  montant: ['montant ttc', 'total ttc', 'ttc', 'montant', 'total', 'prix', 'ht'],
  dateEnvoi: ['date d envoi', 'date envoi', 'envoye', 'date d emission', 'date du devis', 'date de creation', 'date'],
  email: ['email', 'e mail', 'e-mail', 'mail', 'courriel'],
  tel: ['telephone', 'tel', 'portable', 'mobile'],
  numero: ['numero', 'n ', 'ref', 'devis'],
  objet: ['objet', 'designation', 'description', 'travaux', 'libelle', 'intitule', 'titre'],
  statut: ['statut', 'etat'],
  canal: ['canal', 'relancer par'],
  reponse: ['reponse le', 'date de reponse', 'date reponse'],
  relances: ['relances envoyees'],
  salutation: ['civilite', 'formule d appel', 'contact', 'interlocuteur'],
};

// The chooser's names of the fields, in its order; "" is a column left out.
export const NOMS_CHAMP = {
  client: 'client', numero: 'numéro', objet: 'objet', montant: 'montant', dateEnvoi: "date d'envoi",
  email: 'e-mail', tel: 'téléphone', canal: 'canal', salutation: "formule d'appel", statut: 'statut',
  reponse: 'réponse le', relances: 'relances envoyées',
};
export const IGNOREE = 'ignorée';

const plie = (v) => Elv.normaliser(v);
// Without spaces and punctuation: "Date d'émission", "date_emission" and
// "DATE-EMISSION" are one. Only for aliases long enough not to swallow
// other words ("n " would take "nom").
const compact = (v) => v.replace(/[^a-z0-9]/g, '');
const COMPACT_MIN = 3;

// The alias rank of a header for a field (0 the best), or -1.
export function rang(champ, entete) {
  const p = plie(entete);
  if (!p) return -1;
  const c = compact(p);
  return ALIAS[champ].findIndex((a) => p.startsWith(a) || (compact(a).length >= COMPACT_MIN && c.startsWith(compact(a))));
}

const CHAMPS = Object.keys(ALIAS);

// Each column's field ("" for none): each field first takes its best column
// not yet taken, in the table's order, so that "Client" is the client and
// "Contact" beside it the greeting; the other columns that name a field
// stand in for the first when its cell is empty ("Montant HT" after "Montant TTC").
export function correspondanceAuto(entetes) {
  const champs = entetes.map(() => '');
  for (const champ of CHAMPS) {
    let meilleur = -1;
    let meilleurRang = Infinity;
    entetes.forEach((h, i) => {
      const r = champs[i] ? -1 : rang(champ, h);
      if (r >= 0 && r < meilleurRang) {
        meilleur = i;
        meilleurRang = r;
      }
    });
    if (meilleur >= 0) champs[meilleur] = champ;
  }
  entetes.forEach((h, i) => {
    if (champs[i]) return;
    let meilleurRang = Infinity;
    for (const champ of CHAMPS) {
      const r = rang(champ, h);
      if (r >= 0 && r < meilleurRang && champs.includes(champ)) {
        champs[i] = champ;
        meilleurRang = r;
      }
    }
  });
  return champs;
}

// A header row names at least two fields; title rows above it (a sheet's
// title, an export date) name none. Looked for among the first rows only.
const ENTETE_MIN = 2;
const ENTETE_DANS = 30;

const nommes = (cellules) => cellules.filter((h) => CHAMPS.some((c) => rang(c, h) >= 0)).length;

// The index of the header row in `lignes`: the first that names fields, or -1.
export function trouverEntete(lignes) {
  const n = Math.min(lignes.length, ENTETE_DANS);
  for (let i = 0; i < n; i++) if (nommes(lignes[i]) >= ENTETE_MIN) return i;
  return -1;
}

// The same, or the first row when none names fields (its rows are then
// refused for what they lack).
export const indexEntete = (lignes) => Math.max(trouverEntete(lignes), 0);

// The key under which the user's choice for these headers is remembered.
export const signature = (entetes) => entetes.map(plie).join('|');

// The columns of each field, the ones the user chose and the best-named first.
export function colonnesParChamp(entetes, champs) {
  const par = {};
  champs.forEach((champ, i) => {
    if (champ && Object.hasOwn(ALIAS, champ)) (par[champ] ??= []).push(i);
  });
  for (const champ of Object.keys(par)) {
    const r = (i) => {
      const x = rang(champ, entetes[i] ?? '');
      return x < 0 ? -1 : x;
    };
    par[champ].sort((a, b) => r(a) - r(b) || a - b);
  }
  return par;
}

// A row that is no quote: a total ("Total", "Total général", "Sous-total")
// or the header again (a file made of several pasted exports).
const TOTAL = /^(?:sous.?)?(?:total|totaux)(?: |$)/;

export function horsDevis(cellules, entetes) {
  const pleines = cellules.map(plie).filter(Boolean);
  if (pleines.length && TOTAL.test(pleines[0]) && !cellules.some((c, i) => i > 0 && /[a-z]{3}/i.test(c) && !/^\d/.test(c)
    && plie(c) !== pleines[0])) return true;
  return entetes.length > 0 && entetes.every((h, i) => plie(h) === plie(cellules[i] ?? ''));
}
