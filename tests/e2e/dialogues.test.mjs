// The page's confirmations in the real window: the tool's own box, titled
// "Tavolin", answers them; the engine's own (titled with the page's address)
// never shows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerHote } from '../outils/hote.mjs';
import { xdotool } from '../outils/x11.mjs';
import {
  attendre, attendreDessin, attendreFenetre, cliquer, fenetres, position, quand, touche,
} from './bureau.mjs';
import { attendreEtat, lireEtat } from './stockage.mjs';

const TITRE = 'Tavolin · Elvarin';

test('« Tout effacer » demande dans une boîte « Tavolin » : Échap garde les devis, Entrée les efface', async () => {
  const hote = await demarrerHote();
  try {
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const depart = await attendreEtat(hote.home, hote.port, (e) => e.devis.length > 0);
    const fichier = await position(hote.url, '[data-action="menu"]');
    const effacer = await position(hote.url, '[data-m="effacer"]', {
      avant: (page) => page.click('[data-action="menu"]'),
    });

    // A busy machine may draw the menu after the second click, which then
    // lands on the veil and closes it: the gesture is made again.
    const demander = async () => {
      for (let essai = 1; ; essai++) {
        cliquer(id, fichier.x, fichier.y);
        await attendre(1500);
        cliquer(id, effacer.x, effacer.y);
        try {
          return await quand(() => fenetres('Tavolin', hote.enfant.pid)[0], 'une boîte « Tavolin »', 10000);
        } catch (erreur) {
          if (essai === 3) throw erreur;
          touche(id, 'Escape');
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
    await attendreEtat(hote.home, hote.port, (e) => e.devis.length === 0);
  } finally {
    await hote.arreter();
  }
});
