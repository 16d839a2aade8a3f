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

test('each fixture decodes to the same text, without its byte order mark', () => {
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

test('bytes that are not UTF-8 are Windows-1252, never U+FFFD', () => {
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
