// Clicks write the record after the screen has shown them: a burst of clicks
// in the real window, closed at once, must still leave every change in the
// host's file for the next start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fermer, position, quand, TITRE } from './bureau.mjs';
import { aujourdhui, dossierDonnees, lireFichierHote, lireRecord } from './stockage.mjs';

const hier = () => new Date(Date.now() - 864e5).toLocaleDateString('sv-SE');
const CLICS = 6;

// Quotes sent today, none due: the list "En attente" loses its first row at
// each "Accepté", and the next one takes its place under the pointer.
function record() {
  const devis = Array.from({ length: 2000 }, (_, i) => ({
    id: `q${i}`, numero: `D-${i}`, client: `Client ${String(i).padStart(3, '0')}`, objet: 'Cuisine', montant: 1000 + i,
    dateEnvoi: aujourdhui(), email: `c${i}@exemple.fr`, tel: '', canal: 'email', statut: 'attente', relances: [],
  }));
  return {
    revision: 3, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: hier(), filtre: 'attente', devis, aValider: [], journal: [],
  };
}

const acceptes = (r) => r.devis.filter((d) => d.statut === 'accepte').map((d) => d.client).sort();

test('une rafale de clics puis la fenêtre fermée aussitôt : chaque changement est dans le fichier au démarrage suivant', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const etat = record();
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  writeFileSync(join(donnees, 'relances.json'), JSON.stringify(etat));
  let hote;
  let suivant;
  try {
    hote = await demarrerHote({ home });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The day's pass has saved: the record is on screen.
    await quand(() => lireFichierHote(home)?.derniereBoucle === aujourdhui(), 'le passage du jour dans le fichier');
    await attendre(500);
    // Near the button's right end: the window's engine lays the row out a few
    // pixels wider than the browser that tells where the button is.
    const b = await position(hote.url, '#liste-devis [data-action="rep"][data-type="accepte"]', {
      etat: { ...etat, derniereBoucle: aujourdhui() },
    });
    const bord = await position(hote.url, '#liste-devis [data-action="rep"][data-type="refuse"]', {
      etat: { ...etat, derniereBoucle: aujourdhui() },
    });
    const x = Math.round(b.x + (bord.x - b.x) / 2 - 6);
    const { y } = b;
    for (let i = 0; i < CLICS; i++) {
      if (i) await attendre(150);
      cliquer(id, x, y);
    }
    // Long enough for the engine to hand the last click to the page (it holds
    // mouse events until the page has taken the previous one); the writes of
    // the burst are still going to the host.
    await attendre(250);
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });

    // The file alone, as a start with a wiped engine storage would take it.
    const fichier = lireFichierHote(home);
    const attendus = acceptes(fichier);
    assert.equal(attendus.length, CLICS, attendus.join());
    assert.equal(fichier.devis.length, 2000);

    suivant = await demarrerHote({ home });
    const id2 = await attendreFenetre(TITRE, suivant.enfant);
    await attendreDessin(id2);
    await attendre(1500);
    fermer(id2);
    await suivant.fin;
    assert.deepEqual(acceptes(lireRecord(home, suivant.port)), attendus);
  } finally {
    await hote?.arreter();
    await suivant?.arreter();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
