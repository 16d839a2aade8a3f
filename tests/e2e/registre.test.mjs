// The record on disk, in the real window: the host's file in the data folder
// holds every save, survives a close right after a change, a start on another
// port and a record past the web view's storage quota.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, PORTS } from '../outils/hote.mjs';
import {
  attendre, attendreDessin, attendreFenetre, attendreOuvertures, cliquer, faussesApplications, fermer,
  position, TITRE,
} from './bureau.mjs';
import { aujourdhui, dossierDonnees, lireEtat, lireFichierHote } from './stockage.mjs';

const cheminFichier = (home) => join(dossierDonnees(home), 'relances.json');
async function attendreFichier(home, condition) {
  for (let i = 0; i < 900; i++) {
    const r = lireFichierHote(home);
    if (r && condition(r)) return r;
    await attendre(100);
  }
  assert.fail('le fichier du dossier de données n\'a pas pris la forme attendue : révision ' + lireFichierHote(home)?.revision);
}
function poserFichier(home, record) {
  mkdirSync(dossierDonnees(home), { recursive: true });
  writeFileSync(cheminFichier(home), JSON.stringify(record, null, 2));
}

// A user's record: its client names tell it from the example.
function record(revision, { journal = [] } = {}) {
  const devis = ['Atelier Mercier', 'Menuiserie Roux'].map((client, i) => ({
    id: 'u' + i, numero: 'D-' + i, client, objet: 'Cuisine', montant: 1000, dateEnvoi: aujourdhui(),
    email: 'a@exemple.fr', tel: '', canal: 'email', statut: 'attente', relances: [],
  }));
  return {
    revision, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: '2000-01-01', filtre: 'cours', devis, aValider: [], journal,
  };
}

// A window left by a failed test would keep the test file from ending.
let aArreter = null;

test('une validation est dans le fichier, même quand la fenêtre est fermée juste après', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const fausses = faussesApplications();
  try {
    const hote = await demarrerHote({ home, env: { PATH: fausses.chemin } });
    aArreter = hote;
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const premier = await attendreFichier(home, (r) => r.exemple === true && r.derniereBoucle !== '');
    const { x, y } = await position(hote.url, '[data-action="valider"]');
    cliquer(id, x, y);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
    await attendreOuvertures(fausses, 1);
    const f = lireFichierHote(home);
    assert.ok(f.revision > premier.revision);
    assert.equal(f.journal.filter((l) => l.type === 'envoi').length, premier.journal.filter((l) => l.type === 'envoi').length + 1);
    assert.equal(f.aValider.filter((it) => it.fait).length, 1);
    await hote.arreter();
  } finally {
    await aArreter?.arreter();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});

test("avec un programme étranger sur le premier port, l'outil sert sur le suivant et montre les devis de l'utilisateur", async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const etranger = createServer((s) => s.destroy());
  await new Promise((r) => etranger.listen(PORTS[0], '127.0.0.1', r));
  try {
    poserFichier(home, record(12));
    const hote = await demarrerHote({ home });
    aArreter = hote;
    // Usually the second; a connection of this machine may hold that one as its
    // own end for a moment, and the tool then takes the next.
    assert.ok(hote.port > PORTS[0], String(hote.port));
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The new origin's empty storage took the file's record, and the pass saved it.
    const f = await attendreFichier(home, (r) => r.revision === 13);
    assert.deepEqual(f.devis.map((d) => d.client), ['Atelier Mercier', 'Menuiserie Roux']);
    let local;
    for (let i = 0; i < 100 && !local; i++, await attendre(100)) local = lireEtat(home, hote.port);
    assert.equal(local.exemple, false);
    assert.deepEqual(local.devis.map((d) => d.client), ['Atelier Mercier', 'Menuiserie Roux']);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
    await hote.arreter();
  } finally {
    await aArreter?.arreter();
    etranger.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

test("un record au-delà du quota du stockage est gardé entier dans le fichier et revient après un redémarrage", async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  // Four million characters outside Latin-1 in the 500 lines the record keeps:
  // eight million bytes for the engine, past WebKitGTK's local storage quota.
  const journal = Array.from({ length: 500 }, (_, i) => ({
    jour: '2024-01-01', heure: '08:00', type: 'boucle', texte: `Ligne ${i} ` + '€'.repeat(8000),
  }));
  try {
    poserFichier(home, record(3, { journal }));
    for (const essai of [1, 2]) {
      const avant = lireFichierHote(home);
      const hote = await demarrerHote({ home });
      try {
        const id = await attendreFenetre(TITRE, hote.enfant);
        await attendreDessin(id);
        // Each start takes the file's record (the storage could not keep it) and its pass saves it whole.
        const f = await attendreFichier(home, (r) => r.revision === avant.revision + 1);
        // Each pass adds a line and the oldest goes.
        assert.equal(f.journal.length, 500, `démarrage ${essai}`);
        assert.deepEqual(f.journal.slice(0, 500 - essai), journal.slice(essai));
        assert.deepEqual(f.devis.map((d) => d.client), ['Atelier Mercier', 'Menuiserie Roux']);
        fermer(id);
        assert.deepEqual(await hote.fin, { code: 0, signal: null });
        assert.equal(lireEtat(home, hote.port), null, 'le stockage a refusé le record');
        // So that the next start runs a pass, which shows what it took.
        poserFichier(home, { ...f, derniereBoucle: '2000-01-01' });
      } finally {
        await hote.arreter();
      }
    }
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('un record long aux textes difficiles arrive intact du fichier à la page de la fenêtre', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  // Long enough to cross the bridge as a value, with every character that a
  // JSON string or a script would have to escape or could take for something else.
  const difficiles = ['Mme "Lefèvre"', 'C:\\chantier\\\\ "x"', 'ligne\u2028séparée\u2029paragraphe',
    'émoji 😀👷🏽‍♀️', 'prix\u00a0: 1\u202f200\u00a0€', '</script><!--', 'deux\nlignes\ttab', "l'apostrophe"];
  const r = record(7);
  r.devis = Array.from({ length: 80 }, (_, i) => ({
    ...r.devis[i % 2], id: 'e' + i, numero: 'D-' + i, client: difficiles[i % difficiles.length] + ' ' + i,
    objet: difficiles[(i + 3) % difficiles.length],
  }));
  try {
    poserFichier(home, r);
    const hote = await demarrerHote({ home });
    aArreter = hote;
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The pass saved what the page took, in the file and in the engine's storage.
    const attendus = r.devis.map((d) => [d.client, d.objet]);
    const f = await attendreFichier(home, (x) => x.revision === 8);
    assert.deepEqual(f.devis.map((d) => [d.client, d.objet]), attendus);
    let local;
    for (let i = 0; i < 100 && !local; i++, await attendre(100)) local = lireEtat(home, hote.port);
    assert.deepEqual(local.devis.map((d) => [d.client, d.objet]), attendus);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
    await hote.arreter();
  } finally {
    await aArreter?.arreter();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
