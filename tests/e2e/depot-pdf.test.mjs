// A quote's PDF dropped on the real window: on the open quote form, the page
// reads it with its PDF reader inside the real engine (a LibreOffice PDF) and
// fills the form, which saves the quote with its file kept in the data folder;
// dropped anywhere else, the same file goes nowhere and the window stays the tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { demarrerHote } from '../outils/hote.mjs';
import { fabriquerPdfs, DEVIS_PDF } from '../outils/pdf.mjs';
import {
  attendre, attendreDessin, attendreFenetre, cliquer, couleurs, deposer, faussesApplications, fermer,
  geometrie, position, quand, TITRE, touche,
} from './bureau.mjs';
import { dossierDonnees, lireFichierHote, recordMartin } from './stockage.mjs';

const record = () => recordMartin();

test('un PDF déposé sur le formulaire ouvert le remplit et reste avec le devis ; ailleurs il ne va nulle part', async () => {
  const pdfs = fabriquerPdfs();
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const fausses = faussesApplications();
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  writeFileSync(join(donnees, 'relances.json'), JSON.stringify(record()));
  const fichier = pdfs.chemin('gauche');
  const adresse = pathToFileURL(fichier).href;
  let hote;
  try {
    hote = await demarrerHote({ home, env: { PATH: fausses.chemin } });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const g = geometrie(id);
    const dansFenetre = ({ x, y }) => [g.x + x, g.y + y];

    // On the list, with no form open: nothing read, nothing opened, nothing shown instead.
    await deposer(adresse, ...dansFenetre(await position(hote.url, '#devis-a .objet', { etat: record() })));
    await attendre(2000);
    assert.deepEqual(fausses.ouvertures(), []);
    assert.ok(couleurs(id) >= 500, 'la fenêtre montre toujours l\'outil');
    assert.equal(lireFichierHote(home).devis.length, 1);

    const ajouter = await position(hote.url, '[data-action="ajouter"]', { etat: record() });
    cliquer(id, ajouter.x, ajouter.y);
    await attendre(1000);
    const formulaire = await position(hote.url, '#form-devis .pdf-devis', {
      etat: record(), avant: (p) => p.click('[data-action="ajouter"]'),
    });
    await deposer(adresse, ...dansFenetre(formulaire));

    // The reader loads and reads in the page, then the client's field (which has
    // the focus) takes Enter; before the form is filled its own check stops it.
    const sauve = await quand(async () => {
      touche(id, 'Return');
      await attendre(2500);
      return lireFichierHote(home).devis.find((d) => d.id !== 'a' && d.pdf) ?? null;
    }, 'le devis lu dans le PDF, enregistré avec lui', 90_000, 0);
    const { montant, ...texte } = DEVIS_PDF.gauche.champs;
    for (const [cle, valeur] of Object.entries(texte)) assert.equal(sauve[cle], valeur, cle);
    assert.equal(sauve.montant, Number(montant.replace(',', '.')));
    assert.deepEqual(sauve.pdf, { nom: 'gauche.pdf' });
    assert.ok(readFileSync(join(donnees, 'devis-pdf', sauve.id + '.pdf')).equals(readFileSync(fichier)),
      'le fichier gardé est le PDF déposé');
    assert.ok(!existsSync(join(donnees, 'devis-pdf', 'a.pdf')));
    assert.deepEqual(fausses.ouvertures(), []);

    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
  } finally {
    await hote?.arreter();
    pdfs.supprimer();
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
