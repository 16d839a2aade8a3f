// A date typed the French way in the real window's date field, on a session
// that is not French: day, month, then year, whatever the session's language,
// so that "05/11/2026" is the 5th of November and never the 11th of May.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { xdotool } from '../outils/x11.mjs';
import { demarrerHote } from '../outils/hote.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, fermer, position, quand, TITRE, touche } from './bureau.mjs';
import { dossierDonnees, lireFichierHote, recordMartin } from './stockage.mjs';

test('une date tapée jour, mois, année dans le champ de la fenêtre est lue ainsi, même sur une session en anglais', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  writeFileSync(join(donnees, 'relances.json'), JSON.stringify(recordMartin()));
  let hote;
  try {
    hote = await demarrerHote({ home, env: { LANG: 'en_US.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: 'en' } });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const ajouter = await position(hote.url, '[data-action="ajouter"]', { etat: recordMartin() });
    cliquer(id, ajouter.x, ajouter.y);
    await attendre(1000);
    // The client's field has the focus; Tab goes through number, object and amount to the date.
    xdotool('type', '--delay', '40', 'Mme Date');
    touche(id, 'Tab', 'Tab');
    xdotool('type', '--delay', '40', 'Cuisine');
    touche(id, 'Tab');
    xdotool('type', '--delay', '40', '1000');
    touche(id, 'Tab');
    xdotool('type', '--delay', '120', '05/11/2026');
    await attendre(300);
    touche(id, 'Return');
    const sauve = await quand(() => lireFichierHote(home)?.devis.find((d) => d.client === 'Mme Date'), 'le devis enregistré', 20_000);
    assert.equal(sauve.dateEnvoi, '2026-11-05');
    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
  } finally {
    await hote?.arreter();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
  }
});
