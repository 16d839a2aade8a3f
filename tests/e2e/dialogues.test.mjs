// The page's confirmations in the real window: the tool's own box, titled
// "Tavolin", answers them; the engine's own (titled with the page's address)
// never shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerHote } from '../outils/hote.mjs';
import { xdotool } from '../outils/x11.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fenetres, position, quand, TITRE, touche } from './bureau.mjs';
import { attendreEtat, lireEtat } from './stockage.mjs';

test("« Effacer l'exemple et commencer » demande dans une boîte « Tavolin » : Échap garde l'exemple, Entrée l'efface", async () => {
  const hote = await demarrerHote();
  try {
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const depart = await attendreEtat(hote.home, hote.port, (e) => e.exemple && e.devis.length > 0);
    // The banner's button: the same place in the program and in a plain browser.
    const vider = await position(hote.url, '[data-action="vider"]');

    // A busy machine may take the click before the page is ready: it is made again.
    const demander = async () => {
      for (let essai = 1; ; essai++) {
        cliquer(id, vider.x, vider.y);
        try {
          return await quand(() => fenetres('Tavolin', hote.enfant.pid)[0], 'une boîte « Tavolin »', 10000);
        } catch (erreur) {
          if (essai === 3) throw erreur;
        }
      }
    };
    const partie = (boite) => quand(() => !fenetres('Tavolin', hote.enfant.pid).includes(boite), 'la boîte fermée');

    const boite = await demander();
    // The engine's own dialog is titled "JavaScript - " and the page's address.
    assert.equal(xdotool('search', '--name', '^JavaScript'), '');
    assert.notEqual(boite, id);
    touche(boite, 'Escape');
    await partie(boite);
    await attendre(800);
    assert.equal(lireEtat(hote.home, hote.port).devis.length, depart.devis.length);

    const encore = await demander();
    touche(encore, 'Return');
    await partie(encore);
    await attendreEtat(hote.home, hote.port, (e) => !e.exemple && e.devis.length === 0);
  } finally {
    await hote.arreter();
  }
});
