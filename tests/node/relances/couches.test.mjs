// The page's layers point one way: state and logic, then the commands, then
// the screen. A logic module that reached the screen would need a document to
// be tested, and bring back the import cycle.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const DOSSIER = new URL('../../../outils/relances/', import.meta.url);
const COUCHES = {
  logique: ['etat.js', 'exemple.js', 'boucle.js', 'redaction.js', 'brouillons.js', 'actions.js', 'fichiers.js', 'registre.js',
    'schema.js', 'pieces.js', 'lecture-pdf.js', 'resultats.js', 'colonnes.js', 'classeur.js', 'indexes.js', 'image.js'],
  commandes: ['commandes.js'],
};
const ECRAN = ['rendu.js', 'listes.js', 'fenetres.js', 'saisie.js', 'focus.js', 'disposition.js', 'film.js', 'demarrage.js',
  'outil.js', 'pdf.js', 'formulaire-pdf.js', 'fenetre-resultats.js', 'lecteurs.js', 'lecture-import.js',
  'fenetre-import.js', 'menu.js'];

const importes = (nom) => Array.from(readFileSync(new URL(nom, DOSSIER), 'utf8')
  .matchAll(/^\s*(?:import|export)\b[^'"]*?from\s+'\.\/([^']+)'/gm), (m) => m[1]);

test("la logique n'importe que la logique ; les commandes n'importent aucun module d'écran", () => {
  for (const nom of COUCHES.logique) {
    assert.deepEqual(importes(nom).filter((i) => !COUCHES.logique.includes(i)), [], nom);
  }
  for (const nom of COUCHES.commandes) {
    assert.deepEqual(importes(nom).filter((i) => ECRAN.includes(i)), [], nom);
  }
  // The list above reads imports for real.
  assert.deepEqual(importes('commandes.js'),
    ['etat.js', 'boucle.js', 'actions.js', 'fichiers.js', 'colonnes.js', 'registre.js', 'image.js', 'pieces.js',
      'resultats.js', 'redaction.js']);
});

test('les fenêtres passent par les commandes pour le record du disque', () => {
  assert.deepEqual(importes('fenetres.js').filter((i) => i === 'registre.js'), []);
});
