// The PDF reader in the real window (WebKitGTK): a quote's PDF chosen through
// the system's file dialog fills the form, and saving keeps the file with its
// quote in the data folder, whole.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { fabriquerPdfs } from '../outils/pdf.mjs';
import { xdotool } from '../outils/x11.mjs';
import { attendre, attendreDessin, attendreFenetre, cliquer, quand, visibles } from './bureau.mjs';
import { CLE, dossierDonnees } from './stockage.mjs';

const TITRE = 'Tavolin · Elvarin';
const aujourdhui = () => new Date().toLocaleDateString('sv-SE');
const record = () => ({
  revision: 3, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
  decalage: 0, derniereBoucle: aujourdhui(), filtre: 'cours', devis: [], aValider: [], journal: [],
});

let pdfs;
before(() => { pdfs = fabriquerPdfs(); });
after(() => pdfs?.supprimer());

const centre = (b) => ({ x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) });

// Where the controls sit in a 1280 by 860 window, from the page's own layout
// in Chromium with the same record.
async function positions(url) {
  const navigateur = await lancerNavigateur();
  try {
    const page = await navigateur.contexte.newPage();
    await page.goto(url);
    await page.evaluate(([cle, r]) => localStorage.setItem(cle, JSON.stringify(r)), [CLE, record()]);
    await page.reload();
    const ajouter = centre(await page.locator('[data-action="ajouter"]').boundingBox());
    await page.click('[data-action="ajouter"]');
    const lire = centre(await page.locator('[data-action="lire-pdf"]').boundingBox());
    const client = centre(await page.locator('label.champ:has(input[name="client"]) > span').boundingBox());
    return { ajouter, lire, client };
  } finally {
    await navigateur.fermer();
  }
}

test('le PDF choisi dans la fenêtre remplit le formulaire et reste avec son devis', async () => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const donnees = dossierDonnees(home);
  mkdirSync(donnees, { recursive: true });
  writeFileSync(join(donnees, 'relances.json'), JSON.stringify(record()));
  let hote;
  try {
    hote = await demarrerHote({ home });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    const { ajouter, lire, client } = await positions(hote.url);
    cliquer(id, ajouter.x, ajouter.y);
    await attendre(500);
    const avant = new Set(visibles());
    cliquer(id, lire.x, lire.y);
    // The system's file dialog: the path typed into its location field.
    const dialogue = await quand(() => visibles().find((w) => !avant.has(w)), 'le dialogue de choix de fichier');
    await attendre(1000);
    xdotool('windowfocus', '--sync', dialogue);
    xdotool('key', '--window', dialogue, 'ctrl+l');
    await attendre(300);
    xdotool('type', '--window', dialogue, '--delay', '20', pdfs.chemin('droite'));
    await attendre(300);
    xdotool('key', '--window', dialogue, 'Return');
    await quand(() => !visibles().includes(dialogue), 'le dialogue refermé');
    // Read in the page; Return in the client's field then saves the form.
    await attendre(4000);
    cliquer(id, client.x, client.y);
    xdotool('windowfocus', '--sync', id);
    xdotool('key', 'Return');
    const lu = await quand(() => {
      const r = JSON.parse(readFileSync(join(donnees, 'relances.json'), 'utf8'));
      return r.devis.find((d) => d.pdf) || null;
    }, 'le devis et son PDF dans le fichier du registre');
    assert.equal(lu.client, 'Mme Claire Martin');
    assert.equal(lu.numero, 'D-2026-050');
    assert.equal(lu.montant, 2400);
    assert.equal(lu.email, 'claire.martin@example.com');
    assert.deepEqual(lu.pdf, { nom: 'droite.pdf' });
    assert.ok(readFileSync(join(donnees, 'devis-pdf', lu.id + '.pdf')).equals(readFileSync(pdfs.chemin('droite'))));
  } finally {
    await hote?.arreter();
    rmSync(home, { recursive: true, force: true });
  }
});
