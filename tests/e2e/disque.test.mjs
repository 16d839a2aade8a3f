// The record file in the real window, on real file systems: a data folder on a
// full tmpfs (in a mount namespace of the tool's own) and a record file the
// tool cannot use, which it moves aside before it writes anything.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { supprimerDossier } from '../outils/attente.mjs';
import { remplir } from '../outils/disque.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fermer, geometrie, quand, TITRE } from './bureau.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { aujourdhui, dossierDonnees, lireFichierHote } from './stockage.mjs';

function record(revision, client) {
  return {
    revision, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: '2000-01-01', filtre: 'cours', journal: [], aValider: [],
    devis: [{ id: 'u1', numero: 'D-1', client, objet: 'Cuisine', montant: 1000, dateEnvoi: aujourdhui(),
      email: 'a@exemple.fr', tel: '', canal: 'email', statut: 'attente', relances: [] }],
  };
}

// The mean grey, 0 to 1, of the strip where the page's short messages show: a
// message, white on ink, darkens it.
function grisMessages(id) {
  const { largeur, hauteur } = geometrie(id);
  const zone = `560x90+${Math.round(largeur / 2 - 280)}+${hauteur - 100}`;
  const r = spawnSync('import', ['-window', id, '-crop', zone, '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' });
  return Number(r.stdout);
}

// Where a button sits in a 1280 by 860 window showing `etat`, from the page's
// own layout in a browser of the same viewport.
async function bouton(url, etat, selecteur) {
  const navigateur = await lancerNavigateur();
  try {
    const page = navigateur.contexte.pages()[0] || (await navigateur.contexte.newPage());
    await page.addInitScript((t) => localStorage.setItem('elvarin.relances', t), JSON.stringify(etat));
    await page.goto(url);
    const b = await page.locator(selecteur).first().boundingBox();
    return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
  } finally {
    await navigateur.fermer();
  }
}

test("un dossier de données sur un tmpfs plein : l'écriture refusée affiche un message, et le fichier reste entier", async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  // The day's pass has run: nothing is saved until the user acts.
  const etat = { ...record(4, 'Atelier Mercier'), derniereBoucle: aujourdhui() };
  const avant = JSON.stringify(etat, null, 2);
  writeFileSync(join(donnees, 'relances.json'), avant);
  // A tmpfs of 256 KiB over the data folder, holding what it held.
  const script = 'set -e; g=$(mktemp -d); cp -a "$1"/. "$g"/; mount -t tmpfs -o size=256k tmpfs "$1"; '
    + 'cp -a "$g"/. "$1"/; rm -rf "$g"; exec "$2"';
  let hote;
  try {
    hote = await demarrerHote({ home, lanceur: ['unshare', '-m', 'sh', '-c', script, 'sh', donnees] });
    const vu = join('/proc', String(hote.enfant.pid), 'root', donnees);
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // Two filter chips: each click is a change that saves.
    const { x, y } = await bouton(hote.url, etat, '#filtres [data-filtre="tous"]');
    const clos = await bouton(hote.url, etat, '#filtres [data-filtre="clos"]');
    const clair = grisMessages(id);
    // Filled to its last byte, from outside, through the tool's own mounts.
    remplir(join(vu, 'remplissage'));
    cliquer(id, x, y);
    // The file refused the save: the message shows over the page, and the file is as it was.
    const sombre = await quand(() => { const g = grisMessages(id); return g < clair - 0.1 ? g : null; }, 'un message en bas de la fenêtre', 20000, 200);
    assert.equal(readFileSync(join(vu, 'relances.json'), 'utf8'), avant);
    // It stays long enough to be read, then goes.
    await attendre(4000);
    assert.ok(grisMessages(id) < clair - 0.1);
    await quand(() => grisMessages(id) > sombre + 0.1, 'le message parti', 20000, 500);
    // Room again: the next save writes the whole record.
    rmSync(join(vu, 'remplissage'));
    cliquer(id, clos.x, clos.y);
    const f = await quand(() => {
      try {
        const r = JSON.parse(readFileSync(join(vu, 'relances.json'), 'utf8'));
        return r.filtre === 'clos' ? r : null;
      } catch {
        return null;
      }
    }, 'le fichier écrit');
    assert.deepEqual(f.devis.map((d) => d.client), ['Atelier Mercier']);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
  } finally {
    await hote?.arreter();
    await supprimerDossier(home);
  }
});

test("un fichier de record inutilisable est mis de côté entier, et l'outil démarre vide, jamais sur l'exemple", async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const donnees = dossierDonnees(home);
  mkdirSync(join(donnees, 'sauvegardes'), { recursive: true });
  const abime = JSON.stringify(record(4, 'Atelier Mercier')).slice(0, 120);
  writeFileSync(join(donnees, 'relances.json'), abime);
  // A copy of today already: the damaged file could not have become it.
  writeFileSync(join(donnees, 'sauvegardes', `relances-${aujourdhui()}-0000.json`), '{"devis":[]}');
  let hote;
  try {
    hote = await demarrerHote({ home });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const f = await quand(() => { const r = lireFichierHote(home); return r && r.derniereBoucle === aujourdhui() ? r : null; }, 'le nouveau fichier');
    const mis = readdirSync(donnees).filter((n) => n.startsWith('relances-illisible-'));
    assert.equal(mis.length, 1, readdirSync(donnees).join());
    assert.equal(readFileSync(join(donnees, mis[0]), 'utf8'), abime);
    assert.deepEqual([f.exemple, f.devis.length], [false, 0]);
    assert.ok(f.journal.some((l) => l.texte.includes(join(donnees, mis[0]))), JSON.stringify(f.journal));
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
  } finally {
    await hote?.arreter();
    await supprimerDossier(home);
  }
});
