// The Windows executable read back as a file: a GUI program that carries its whole
// runtime, its icon, its manifest and its French version block.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXECUTABLE_WINDOWS } from './executable.mjs';
import { lirePE, lireGroupeIcones, lirePNG, lireVersion, RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION } from './pe.mjs';

const exe = lirePE(EXECUTABLE_WINDOWS);
const LANGUE_NEUTRE = 0;
const ANGLAIS_EU = 1033;
const FRANCAIS = 1036;

test('programme PE32+ à fenêtres, sans console', () => {
  assert.equal(exe.magique, 0x20b);
  assert.equal(exe.sousSysteme, 2); // IMAGE_SUBSYSTEM_WINDOWS_GUI
});

test("n'importe que des bibliothèques du système : aucun fichier à côté de l'exécutable", () => {
  const systeme = new Set(['advapi32.dll', 'kernel32.dll', 'msvcrt.dll', 'ole32.dll', 'user32.dll', 'ws2_32.dll',
    'version.dll', 'shell32.dll', 'oleaut32.dll', 'gdi32.dll']);
  const etrangeres = exe.imports.map((d) => d.toLowerCase()).filter((d) => !systeme.has(d));
  assert.deepEqual(etrangeres, []); // ni libstdc++, ni libgcc, ni winpthread, ni WebView2Loader.dll
});

test("groupe d'icônes 1 : cinq images PNG RGBA de 256, 64, 48, 32 et 16 pixels, identifiants 1 à 5", () => {
  const groupe = exe.ressources.get(RT_GROUP_ICON);
  assert.deepEqual([...groupe.keys()], [1]);
  assert.deepEqual([...groupe.get(1).keys()], [LANGUE_NEUTRE]);
  const images = lireGroupeIcones(groupe.get(1).get(LANGUE_NEUTRE));
  assert.deepEqual(images.map((i) => [i.id, i.largeur, i.hauteur, i.bits]), [
    [1, 256, 256, 32], [2, 64, 64, 32], [3, 48, 48, 32], [4, 32, 32, 32], [5, 16, 16, 32],
  ]);
  const icones = exe.ressources.get(RT_ICON);
  for (const image of images) {
    const octets = icones.get(image.id).get(LANGUE_NEUTRE);
    assert.equal(octets.length, image.taille);
    assert.deepEqual(lirePNG(octets), { largeur: image.largeur, hauteur: image.largeur, profondeur: 8, couleur: 6 });
  }
});

test('manifeste 1 (anglais) : identité, DPI par écran v2, asInvoker, Common Controls 6, Windows 10 et 11', () => {
  const manifestes = exe.ressources.get(RT_MANIFEST);
  assert.deepEqual([...manifestes.keys()], [1]);
  assert.deepEqual([...manifestes.get(1).keys()], [ANGLAIS_EU]);
  const texte = manifestes.get(1).get(ANGLAIS_EU).toString('utf8');
  const attendus = [
    /<assemblyIdentity type="win32" name="Elvarin\.Tavolin" version="1\.0\.0\.0" processorArchitecture="\*"\/>/,
    /<description>Tavolin<\/description>/,
    /<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"\/>/,
    /<dpiAware[^>]*>true<\/dpiAware>/,
    /<dpiAwareness[^>]*>permonitorv2,system<\/dpiAwareness>/,
    /<requestedExecutionLevel level="asInvoker" uiAccess="false"\/>/,
    /<assemblyIdentity type="win32" name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"\s+processorArchitecture="\*" publicKeyToken="6595b64144ccf1df" language="\*"\/>/,
  ];
  for (const motif of attendus) assert.match(texte, motif);
});

test('bloc de version 1 en français : partie fixe, table 040c04b0 et traduction', () => {
  const versions = exe.ressources.get(RT_VERSION);
  assert.deepEqual([...versions.keys()], [1]);
  assert.deepEqual([...versions.get(1).keys()], [FRANCAIS]);
  const racine = lireVersion(versions.get(1).get(FRANCAIS));
  assert.equal(racine.cle, 'VS_VERSION_INFO');

  const fixe = racine.valeur;
  const mot = (i) => fixe.readUInt32LE(4 * i);
  assert.equal(mot(0), 0xfeef04bd);
  assert.deepEqual([mot(2), mot(3), mot(4), mot(5)], [0x00010000, 0, 0x00010000, 0]); // 1.0.0.0 et 1.0.0.0
  assert.equal(mot(7), 0); // aucun drapeau
  assert.equal(mot(8), 0x00040004); // VOS_NT_WINDOWS32
  assert.equal(mot(9), 1); // VFT_APP

  const chaines = racine.enfants.find((e) => e.cle === 'StringFileInfo');
  assert.deepEqual(chaines.enfants.map((t) => t.cle), ['040c04b0']);
  const valeurs = Object.fromEntries(chaines.enfants[0].enfants.map((c) => [c.cle, c.valeur]));
  assert.deepEqual(valeurs, {
    CompanyName: 'Elvarin',
    FileDescription: 'Tavolin',
    FileVersion: '1.0.0',
    InternalName: 'elvarin-relances',
    OriginalFilename: 'elvarin-tavolin.exe',
    ProductName: 'Tavolin',
    ProductVersion: '1.0.0',
  });

  const variables = racine.enfants.find((e) => e.cle === 'VarFileInfo');
  const traduction = variables.enfants.find((v) => v.cle === 'Translation').valeur;
  assert.deepEqual([traduction.readUInt16LE(0), traduction.readUInt16LE(2)], [0x040c, 0x04b0]);
});
