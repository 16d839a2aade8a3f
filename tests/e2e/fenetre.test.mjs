// The real executable in a real window: each test has its own HOME (so its own
// data folder) and an `xdg-open` stand-in on PATH that records what it is given.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, EXECUTABLE } from '../outils/hote.mjs';
import {
  attendre, attendreDessin, attendreFenetre, attendreOuvertures, cliquer, ecran, faussesApplications,
  fenetres, fermer, geometrie, position, quand, TITRE, touche, visibles,
} from './bureau.mjs';
import { attendreEtat, dossierDonnees, lireEtat } from './stockage.mjs';

const premierPassage = (etat) => etat.journal.some((l) => l.type === 'boucle' && l.html && l.texte.startsWith('<b>Passage</b>'));
const envois = (etat) => etat.journal.filter((l) => l.type === 'envoi').length;

test('la fenêtre, la page, son état gardé, un envoi validé, la fermeture et le démarrage suivant', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const fausses = faussesApplications();
  const env = { PATH: fausses.chemin };
  try {
    const hote = await demarrerHote({ home, env });
    const id = await attendreFenetre(TITRE, hote.enfant);

    await t.test('la fenêtre porte son titre, mesure 1280 sur 860 et se centre sur l\'écran', () => {
      const g = geometrie(id);
      const e = ecran();
      assert.deepEqual(g, {
        x: Math.floor((e.largeur - 1280) / 2), y: Math.floor((e.hauteur - 860) / 2), largeur: 1280, hauteur: 860,
      });
      assert.deepEqual(fenetres(TITRE, hote.enfant.pid), [id]);
    });

    let etat;
    await t.test('la page tourne dans la fenêtre et son état arrive dans le dossier de données', async () => {
      await attendreDessin(id);
      etat = await attendreEtat(home, hote.port, premierPassage);
      assert.equal(etat.exemple, true);
      assert.ok(etat.aValider.length > 0);
    });

    await t.test('ni clic droit ni raccourci n\'ouvre de menu ou d\'outils de développement', async () => {
      const avant = visibles();
      cliquer(id, 900, 700, 3);
      touche(id, 'ctrl+shift+i');
      touche(id, 'F12');
      await attendre(1000);
      assert.deepEqual(visibles(), avant);
      touche(id, 'Escape');
    });

    await t.test('valider une relance préparée donne son adresse d\'envoi à l\'ouvreur', async () => {
      const { x, y } = await position(hote.url, '[data-action="valider"]');
      const avant = envois(etat);
      cliquer(id, x, y);
      const [adresse] = await attendreOuvertures(fausses, 1);
      assert.match(adresse, /^(mailto:|sms:|https:\/\/wa\.me\/)/);
      // The handler keeps no socket of the tool and does not share its session.
      assert.deepEqual(await quand(() => (fausses.lancements().length ? fausses.lancements() : null), 'le lancement noté'),
        ['sockets=0 session=oui']);
      etat = await attendreEtat(home, hote.port, (e) => envois(e) === avant + 1);
    });

    await t.test('fermer la fenêtre termine le processus avec le statut 0', async () => {
      fermer(id);
      assert.deepEqual(await hote.fin, { code: 0, signal: null });
    });

    await t.test('le démarrage suivant retrouve l\'état gardé', async () => {
      const suivant = await demarrerHote({ home, env });
      try {
        assert.equal(suivant.port, hote.port, 'un autre port donnerait une autre origine, donc un autre stockage');
        const id2 = await attendreFenetre(TITRE, suivant.enfant);
        await attendreDessin(id2);
        // A page that had found nothing would have saved the example afresh, without the sending.
        await attendre(2000);
        const repris = lireEtat(home, suivant.port);
        assert.equal(envois(repris), envois(etat));
        assert.deepEqual(repris.journal, etat.journal.slice(0, repris.journal.length));
        fermer(id2);
        assert.deepEqual(await suivant.fin, { code: 0, signal: null });
      } finally {
        await suivant.arreter();
      }
    });
    await hote.arreter();
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});

// The same user, so the same data folder: another user's start would claim a port of its own.
test('un second démarrage dit que l\'outil est déjà ouvert et sort avec 0, sans seconde fenêtre', async () => {
  const fausses = faussesApplications();
  const hote = await demarrerHote({ env: { PATH: fausses.chemin } });
  let second;
  try {
    await attendreFenetre(TITRE, hote.enfant);
    second = spawn(EXECUTABLE, [], {
      env: { ...process.env, HOME: hote.home, XDG_DATA_HOME: '', PATH: fausses.chemin },
      stdio: 'ignore',
    });
    const fin = new Promise((r) => second.once('exit', (code, signal) => r({ code, signal })));
    const boite = await attendreFenetre('Tavolin', second);
    assert.equal(fenetres(TITRE).length, 1);
    touche(boite, 'Return');
    assert.deepEqual(await fin, { code: 0, signal: null });
    assert.equal(fenetres(TITRE).length, 1);
    assert.deepEqual(fausses.ouvertures(), []);
  } finally {
    // A second start that did not end must not hold the run.
    if (second && second.exitCode === null && second.signalCode === null) second.kill();
    await hote.arreter();
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('sans affichage : un message qui le dit, aucune version en ligne, et un statut non nul', async () => {
  const fausses = faussesApplications();
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: '', PATH: fausses.chemin };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  try {
    const enfant = spawn(EXECUTABLE, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let erreurs = '';
    enfant.stderr.on('data', (d) => { erreurs += d; });
    const fin = await new Promise((r) => enfant.once('close', (code, signal) => r({ code, signal })));
    assert.deepEqual(fin, { code: 1, signal: null });
    // Without a display the box's caption and text go to standard error.
    assert.equal(erreurs.trim(), 'Tavolin\n' +
      "Tavolin ne peut pas s'afficher : aucun écran graphique n'est disponible (ni DISPLAY ni WAYLAND_DISPLAY).\n\n" +
      'Ouvrez une session graphique, puis relancez Tavolin.');
    // Nothing could show the online version either.
    await attendre(500);
    assert.deepEqual(fausses.ouvertures(), []);
    assert.ok(existsSync(dossierDonnees(home)));
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
