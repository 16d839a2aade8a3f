// The fictitious example set shown at first start, dated relative to a day J so
// that it always looks fresh: the pass finds something to do on the first morning.

// [id, numero, client, objet, montant, days before J, email, tel, canal, statut, relances, answer]
// relances: [n, days before J, heure, canal]; answer: its day, days before J.
// After the eight quotes of the first morning come older ones already decided,
// which give the results window something to show: answered more than a month
// before J, they stay out of the list's current filter, of the accepted total
// of thirty days and of the pass, so the first screen and the demonstration
// are those of the eight.
const DEVIS = [
  ['d1', 'D-2026-041', 'Mme Lefèvre', "Pose d'une porte d'entrée", 2480, 6, 'c.lefevre@example.com', '', 'email', 'attente', []],
  ['d2', 'D-2026-038', 'M. Bernard', 'Placards sur mesure, chambre', 3150, 13, '', '06 00 00 00 01', 'whatsapp', 'attente',
    [[1, 8, '08:40', 'whatsapp']]],
  ['d3', 'D-2026-044', 'Mme Nguyen', 'Escalier, remplacement des marches', 4200, 5, '', '06 00 00 00 02', 'sms', 'attente', []],
  ['d4', 'D-2026-033', 'SCI Les Tilleuls', 'Quatre fenêtres bois', 5890, 22, 'gestion@tilleuls.example', '', 'email', 'attente',
    [[1, 17, '08:35', 'email'], [2, 10, '08:50', 'email']]],
  ['d5', 'D-2026-046', 'M. Petit', 'Terrasse bois 18 m²', 2120, 3, '', '06 00 00 00 03', 'whatsapp', 'attente', []],
  ['d6', 'D-2026-047', 'Mme Rossi', 'Bibliothèque murale', 1280, 1, 'rossi.f@example.net', '', 'email', 'attente', []],
  ['d7', 'D-2026-040', 'M. et Mme Garnier', 'Plan de travail en chêne', 1650, 9, 'garnier.famille@example.org', '', 'email', 'attente',
    [[1, 4, '08:45', 'email']]],
  ['d8', 'D-2026-036', 'Boulangerie Caron', 'Habillage du comptoir', 1040, 16, '', '06 00 00 00 04', 'sms', 'accepte',
    [[1, 11, '08:30', 'sms']], 7],
  ['d9', 'D-2026-031', 'M. Chevalier', 'Parquet chêne 35 m²', 4100, 45, '', '06 00 00 00 05', 'whatsapp', 'accepte',
    [[1, 40, '08:40', 'whatsapp']], 36],
  ['d10', 'D-2026-027', 'M. Roux', 'Porte de garage en bois', 3900, 58, 'roux.atelier@example.com', '', 'email', 'refuse',
    [[1, 53, '08:35', 'email'], [2, 46, '08:30', 'email']], 44],
  ['d11', 'D-2026-024', 'Mme Dubois', 'Dressing sur mesure', 3600, 75, '', '06 00 00 00 06', 'whatsapp', 'accepte',
    [[1, 70, '08:45', 'whatsapp'], [2, 63, '08:40', 'whatsapp']], 60],
  ['d12', 'D-2026-019', 'M. Laurent', 'Cuisine en chêne massif', 8400, 96, 'laurent.m@example.net', '', 'email', 'accepte',
    [[1, 91, '08:30', 'email']], 88],
  ['d13', 'D-2026-015', 'Mme Fontaine', 'Volets battants', 2300, 110, 'fontaine.maison@example.org', '', 'email', 'refuse', [], 104],
  ['d14', 'D-2026-012', 'Cabinet Moreau', "Rayonnages d'archives", 2750, 130, 'accueil@moreau.example', '', 'email', 'accepte', [], 127],
  ['d15', 'D-2026-008', 'SARL Girard', 'Agencement de boutique', 9800, 160, 'contact@girard.example', '', 'email', 'classe',
    [[1, 155, '08:50', 'email'], [2, 148, '08:45', 'email']], 140],
  ['d16', 'D-2026-004', 'Mme Blanc', "Habillage d'une fenêtre de toit", 1850, 200, '', '06 00 00 00 07', 'sms', 'accepte',
    [[1, 195, '08:30', 'sms']], 190],
  ['d17', 'D-2025-061', 'M. Henry', 'Escalier quart tournant', 6200, 250, 'henry.famille@example.com', '', 'email', 'refuse',
    [[1, 245, '08:40', 'email']], 241],
  ['d18', 'D-2025-055', 'Mme Perrin', 'Façades de cuisine', 5400, 290, '', '06 00 00 00 08', 'whatsapp', 'accepte', [], 282],
  ['d19', 'D-2025-038', 'M. Marchand', 'Bibliothèque sous escalier', 2900, 400, 'marchand.j@example.net', '', 'email', 'accepte',
    [[1, 395, '08:35', 'email'], [2, 388, '08:30', 'email']], 385],
];

// [days before J, heure, type, texte]: written as stored, with ordinary blanks.
const JOURNAL = [
  [11, '08:30', 'envoi', 'Relance 1 envoyée à Boulangerie Caron (SMS).'],
  [10, '08:50', 'envoi', 'Relance 2 envoyée à SCI Les Tilleuls (e-mail).'],
  [8, '08:40', 'envoi', 'Relance 1 envoyée à M. Bernard (WhatsApp).'],
  [7, '11:20', 'reponse', 'Boulangerie Caron : accepté (1 040 €).'],
  [4, '08:45', 'envoi', 'Relance 1 envoyée à M. et Mme Garnier (e-mail).'],
];

export const SIGNATURE_EXEMPLE = 'Vovidi Dizor\nMenuiserie Dizor';

// The quotes the user made his own while the example was shown: those he added
// and the example's that he corrected in the form. The example's own are found
// by comparing with the example built on the day it was made, the day on which
// most example quotes agree (an edited date must not move that day).
const CHAMPS = ['numero', 'client', 'objet', 'montant', 'dateEnvoi', 'email', 'tel', 'canal'];
const AGES = new Map(DEVIS.map((l) => [l[0], l[5]]));

export function devisSaisis(devis) {
  const voix = new Map();
  for (const d of devis) {
    if (!AGES.has(d.id) || typeof d.dateEnvoi !== 'string') continue;
    const J = Elv.ajouterJours(d.dateEnvoi, AGES.get(d.id));
    voix.set(J, (voix.get(J) || 0) + 1);
  }
  let J = '';
  for (const [j, n] of voix) if (!J || n > voix.get(J)) J = j;
  const exemple = new Map(J ? etatExemple(J).devis.map((d) => [d.id, d]) : []);
  return devis.filter((d) => {
    const e = exemple.get(d.id);
    return !e || CHAMPS.some((c) => d[c] !== e[c]);
  });
}

export function etatExemple(J) {
  const avant = (n) => Elv.ajouterJours(J, -n);
  const devis = DEVIS.map(([id, numero, client, objet, montant, age, email, tel, canal, statut, relances, reponse]) => {
    const d = {
      id, numero, client, objet, montant, dateEnvoi: avant(age), email, tel, canal, statut,
      relances: relances.map(([n, il, heure, c]) => ({ n, jour: avant(il), heure, canal: c })),
    };
    if (reponse !== undefined) d.reponse = { jour: avant(reponse) };
    return d;
  });
  return {
    version: 1,
    exemple: true,
    reglages: { signature: SIGNATURE_EXEMPLE, r1: 5, r2: 12, arret: 20 },
    decalage: 0,
    derniereBoucle: '',
    filtre: 'cours',
    devis,
    aValider: [],
    journal: JOURNAL.map(([il, heure, type, texte]) => ({ jour: avant(il), heure, type, texte })),
  };
}
