// A file's text from its bytes: the fixtures are files as French spreadsheets
// save them (Excel's CSV on Windows, its "Texte Unicode", UTF-8 with and without BOM).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { decoderTexte } from '../../../outils/commun/fichiers.js';

const fixture = (nom) => readFileSync(new URL(`../../fixtures/csv/${nom}`, import.meta.url));
const NB = '\u00a0';
const ATTENDU = ['Client', 'N° devis', 'Objet', 'Montant', "Date d'envoi", 'E-mail', 'Téléphone'].join(';') + '\r\n'
  + `Mme Lefèvre;D-101;Porte d'entrée;1${NB}200,50${NB}€;02/10/2026;;06 12 34 56 78\r\n`
  + `M. Gérard;D-102;Fenêtres;3${NB}400;05/10/2026;gerard@example.com;\r\n`
  + 'Œuvres Caron;D-103;Comptoir;980;07/10/2026;;07 11 22 33 44\r\n';

test("chaque fichier d'essai se décode en le même texte, sans sa marque d'ordre des octets", () => {
  const cas = [
    ['excel-windows-1252.csv', ATTENDU],
    ['utf8-bom.csv', ATTENDU],
    ['utf8.csv', ATTENDU],
    ['texte-unicode-utf16le.txt', ATTENDU.replaceAll(';', '\t')],
    ['utf16be-bom.txt', ATTENDU.replaceAll(';', '\t')],
  ];
  for (const [nom, texte] of cas) {
    assert.equal(decoderTexte(fixture(nom)), texte, nom);
    assert.equal(decoderTexte(new Uint8Array(fixture(nom)).buffer), texte, nom + ' (ArrayBuffer)');
  }
});

test("des octets qui ne sont pas de l'UTF-8 sont du Windows-1252, jamais U+FFFD", () => {
  const cas = [
    // The 0x80 to 0x9F range is Windows-1252's own (€, œ, Œ, typographic quotes), not Latin-1's controls.
    [[0x31, 0xa0, 0x32, 0x30, 0x30, 0xa0, 0x80], `1${NB}200${NB}€`],
    [[0x9c, 0x75, 0x76, 0x72, 0x65, 0x20, 0x92, 0x61, 0x92], 'œuvre ’a’'],
    [[0x78, 0xff, 0x79], 'xÿy'],
    // A lone UTF-8 lead byte or a cut sequence is not valid UTF-8.
    [[0x61, 0xc3], 'aÃ'],
    [[0xc3, 0xa9, 0xe9], 'Ã©é'],
    [[], ''],
    // Valid UTF-8 stays UTF-8, a BOM-less "é" included.
    [[0xc3, 0xa9, 0x3b, 0xe2, 0x82, 0xac], 'é;€'],
  ];
  for (const [octets, texte] of cas) assert.equal(decoderTexte(new Uint8Array(octets)), texte, JSON.stringify(octets));
});

test('des fichiers dont les octets trompent une lecture UTF-8 simple', () => {
  const cas = [
    // Windows-1252 that happens to be valid UTF-8: "É–" would read "ɖ".
    ['windows-1252-utf8-valide.csv', 'Client;Objet;Montant;Date\r\nCAFÉ–BAR;Ecran 24";1 200;02/10/2026\r\n'],
    // UTF-16 saved without its byte order mark.
    ['utf16le-sans-bom.txt', 'Client\tObjet\tMontant\tDate\r\nMme Lefèvre\tPorte\t1 200\t02/10/2026\r\n'],
  ];
  for (const [nom, texte] of cas) assert.equal(decoderTexte(fixture(nom)), texte, nom);
});

test("Windows-1252 ne l'emporte que là où l'UTF-8 donne des lettres isolées d'une autre écriture", () => {
  const u8 = (t) => new TextEncoder().encode(t);
  const cas = [
    [[0x43, 0x41, 0x46, 0xc9, 0x96, 0x42, 0x41, 0x52], 'CAFÉ–BAR'],
    // "é€™" in Windows-1252 is one CJK character in UTF-8.
    [[0x61, 0xe9, 0x80, 0x99, 0x62], 'aé€™b'],
    // Real text of other scripts, and Latin of every kind, stays UTF-8.
    [u8('Дмитрий;Éé'), 'Дмитрий;Éé'],
    [u8('Ωmega αβ'), 'Ωmega αβ'],
    [u8('Mme Lefèvre;Œuvre;Ștefan;Nguyễn'), 'Mme Lefèvre;Œuvre;Ștefan;Nguyễn'],
    [u8('宋体'), '宋体'],
    // A byte Windows-1252 does not define keeps UTF-8 (here "ΐ", CE 90).
    [[0x61, 0xce, 0x90, 0x62], 'aΐb'],
    // UTF-16 big-endian without a mark, and a short odd file that is no UTF-16.
    [[0x00, 0x61, 0x00, 0x3b, 0x00, 0xe9], 'a;é'],
    [[0x61, 0x00, 0x62], 'a\u0000b'],
  ];
  for (const [octets, texte] of cas) assert.equal(decoderTexte(new Uint8Array(octets)), texte, JSON.stringify(octets));
});
