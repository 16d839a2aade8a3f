// What a quote's PDF gives the form: pieces of text placed on a page, as PDF.js
// reports them, become lines, then the quote's fields. Layouts as quoting
// programs make them: addressee on the left or the right, totals in a table,
// HT only or HT and TTC.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import {
  lignesDe, champsDuDevis, estScan, lireDate, lireMontants,
} from '../../../outils/relances/lecture-pdf.js';

// [y, [x, texte], [x, texte]...] per line, 10 points high, on page 1 unless given.
const page = (lignes, numero = 1) => lignes.flatMap(([y, ...cellules]) => cellules.map(([x, texte]) => ({
  texte, x, y, largeur: texte.length * 5, hauteur: 10, page: numero,
})));
const lire = (lignes) => champsDuDevis(lignesDe(page(lignes)));

const EN_TETE = [
  [40, [40, 'Plomberie Durand SARL']],
  [52, [40, '12 rue des Lilas, 69003 Lyon']],
  [64, [40, 'Tél. 04 78 12 34 56 · contact@durand-plomberie.fr']],
];

test('les champs du devis selon la mise en page', () => {
  const cas = [
    ['destinataire à droite, HT et TTC', [
      ...EN_TETE,
      [110, [320, 'Mme Claire Martin']],
      [122, [320, '8 avenue Foch']],
      [134, [320, '69006 Lyon']],
      [146, [320, 'claire.martin@example.com']],
      [158, [320, 'Tél : 06 12 34 56 78']],
      [200, [40, 'Devis n° D-2026-050'], [320, 'Lyon, le 3 mars 2026']],
      [220, [40, 'Objet : Remplacement du chauffe-eau']],
      [300, [40, 'Chauffe-eau 200 L'], [450, '1 450,00 €']],
      [400, [40, 'Total HT'], [450, '2 000,00 €']],
      [412, [40, 'TVA 20 %'], [450, '400,00 €']],
      [424, [40, 'Total TTC'], [450, '2 400,00 €']],
      [500, [40, "Devis valable jusqu'au 3 avril 2026"]],
    ], {
      numero: 'D-2026-050', client: 'Mme Claire Martin', email: 'claire.martin@example.com', tel: '06 12 34 56 78',
      montant: 2400, dateEnvoi: '2026-03-03', objet: 'Remplacement du chauffe-eau',
    }],
    ['destinataire à gauche sous « Client : », HT seul', [
      [40, [330, 'Menuiserie Dizor']],
      [52, [330, 'dizor@example.fr · 05 56 00 11 22']],
      [100, [40, 'Client :']],
      [112, [40, 'M. Paul Bernard']],
      [124, [40, '3 place du Marché, 33000 Bordeaux']],
      [136, [40, 'paul.bernard@example.org']],
      [180, [40, 'N° de devis : 2026-017'], [330, 'Date : 12/02/2026']],
      [300, [40, 'Total HT : 3 180,50 €']],
      [312, [40, 'TVA non applicable, art. 293 B du CGI']],
    ], {
      numero: '2026-017', client: 'M. Paul Bernard', email: 'paul.bernard@example.org', montant: 3180.5,
      dateEnvoi: '2026-02-12',
    }],
    ['totaux dans un tableau, nom voisin de l\'étiquette', [
      ...EN_TETE,
      [100, [40, 'Destinataire'], [140, 'SCI Les Tilleuls']],
      [112, [140, '4 rue Neuve, 69100 Villeurbanne']],
      [124, [140, '+33 6 98 76 54 32']],
      [160, [40, 'Référence : DV-88'], [330, 'Émis le 1er octobre 2026']],
      [300, [40, 'Sous-total'], [300, '1 000,00'], [450, '1 000,00']],
      [320, [300, 'Total HT'], [450, '1 250,00']],
      [332, [300, 'TVA (20 %)'], [450, '250,00']],
      [344, [300, 'Total TTC'], [450, '1 500,00']],
      [356, [300, 'Acompte 30 %'], [450, '450,00']],
    ], {
      numero: 'DV-88', client: 'SCI Les Tilleuls', tel: '+33 6 98 76 54 32', montant: 1500, dateEnvoi: '2026-10-01',
    }],
    ['plusieurs totaux sans TTC : le plus grand', [
      [100, [300, 'Madame Sophie Leroy']],
      [150, [40, 'Devis : 45-B']],
      [300, [40, 'Total lot 1'], [450, '800']],
      [312, [40, 'Total lot 2'], [450, '1.200,00']],
      [324, [40, 'Total général'], [450, '2.000,00']],
    ], { numero: '45-B', client: 'Madame Sophie Leroy', montant: 2000 }],
    ['rien de reconnaissable', [
      [100, [40, 'Bonjour, voici quelques mots sans devis.']],
      [112, [40, 'Référence : sans chiffre']],
    ], {}],
  ];
  for (const [nom, lignes, attendu] of cas) assert.deepEqual(lire(lignes), attendu, nom);
});

test("l'expéditeur ne donne ni e-mail ni téléphone au client", () => {
  const champs = lire([...EN_TETE, [200, [40, 'Devis n° 12']]]);
  assert.deepEqual(champs, { numero: '12' });
});

test('les lignes : morceaux rapprochés joints, colonnes séparées, pages dans l\'ordre', () => {
  const lignes = lignesDe([
    ...page([[50, [40, 'Total'], [67, 'TTC'], [450, '2 400,00 €']]], 1),
    { texte: 'Devis', x: 40, y: 30, largeur: 25, hauteur: 10, page: 2 },
    { texte: ' n° 7', x: 65, y: 31.5, largeur: 25, hauteur: 10, page: 2 },
  ].reverse());
  assert.deepEqual(lignes.map((l) => [l.page, l.texte]), [[1, 'Total TTC\t2 400,00 €'], [2, 'Devis n° 7']]);
});

test('un document sans texte est un scan', () => {
  assert.equal(estScan(lignesDe([])), true);
  assert.equal(estScan(lignesDe(page([[10, [10, ' . - ']]]))), true);
  assert.equal(estScan(lignesDe(page([[10, [10, 'Devis n° 2026-001']]]))), false);
});

test('les montants à la française, jamais un pourcentage', () => {
  const cas = [
    ['2 400,00 €', [2400]],
    ['2\u202f400,50\u00a0€', [2400.5]],
    ['2.400,50', [2400.5]],
    ['2400.5', [2400.5]],
    ['TVA 20 % : 400,00', [400]],
    ['TVA 5,5 %', []],
    ['1 250 et 3 000', [1250, 3000]],
  ];
  for (const [texte, attendu] of cas) assert.deepEqual(lireMontants(texte), attendu, texte);
});

test('les dates en chiffres et en lettres', () => {
  const cas = [
    ['Date : 03/03/2026', '2026-03-03'],
    ['le 1er mars 2026', '2026-03-01'],
    ['Lyon, le 5 août 2026', '2026-08-05'],
    ['12.02.26', '2026-02-12'],
    ['31/02/2026', null],
    ['sans date', null],
  ];
  for (const [texte, attendu] of cas) assert.equal(lireDate(texte), attendu, texte);
});
