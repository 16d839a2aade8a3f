// A file picked in the system's chooser of the real window reaches the page:
// "Choisir un fichier…" of the import, the CSV chosen in the GTK chooser,
// then "Importer", all from the keyboard, and the quote is in the host's file. The import, the
// restore and the quote's PDF all choose their file the same way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import {
  attendre, attendreDessin, attendreFenetre, choisirDansSelecteur, cliquer, faussesApplications, fermer,
  position, quand, TITRE, touche,
} from './bureau.mjs';
import { dossierDonnees, lireFichierHote, recordMartin } from './stockage.mjs';

const CSV = 'numero;client;objet;montant;date_envoi\nD-2026-090;Mme Durand;Pose de parquet;1 200,00;02/12/2026\n';

test('un fichier choisi dans le sélecteur du système est lu par la page et importé', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const fausses = faussesApplications();
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  writeFileSync(join(donnees, 'relances.json'), JSON.stringify(recordMartin()));
  const fichier = join(home, 'devis-durand.csv');
  writeFileSync(fichier, CSV);
  let hote;
  try {
    hote = await demarrerHote({ home, env: { PATH: fausses.chemin } });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    // The menu opens on its first entry, the import, whose text box has the
    // focus; Tab goes to "Choisir un fichier…", and from there to "Importer".
    const menu = await position(hote.url, '[data-action="menu"]', { etat: recordMartin() });
    cliquer(id, menu.x, menu.y);
    await attendre(800);
    touche(id, 'Return');
    await attendre(800);
    touche(id, 'Tab');
    await attendre(300);
    await choisirDansSelecteur(() => touche(id, 'Return'), fichier);
    await attendre(1500);
    touche(id, 'Tab');
    await attendre(300);
    touche(id, 'Return');
    const importe = await quand(() => lireFichierHote(home)?.devis.find((d) => d.client === 'Mme Durand') ?? null,
      'le devis du fichier choisi dans le fichier du programme', 30_000);
    assert.deepEqual([importe.numero, importe.objet, importe.montant, importe.dateEnvoi], ['D-2026-090', 'Pose de parquet', 1200, '2026-12-02']);

    fermer(id);
    await hote.fin;
  } finally {
    await hote?.arreter();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
