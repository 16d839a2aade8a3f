// Spreadsheets chosen in the import window, in Chromium with the executable
// serving the page and its spreadsheet reader: the same sheet saved by
// LibreOffice as .xlsx, .xls, .ods and CSV in three encodings gives the same
// preview and the same quotes; the user's column choice changes what is read
// and comes back; a second import updates; a protected or oversized file is
// refused with nothing changed; the reader is fetched only for a spreadsheet.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import * as XLSX from '@e965/xlsx';
import { preparer, ouvrir, stocke, etatDe, NB } from './aide.mjs';
import { fabriquerTableurs, FORMATS, ATTENDU, ENTETES } from '../outils/tableurs.mjs';

let s;
let fichiers;
before(async () => {
  fichiers = fabriquerTableurs();
  s = await preparer();
});
after(async () => {
  await s?.fermer();
  fichiers?.supprimer();
});

const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const CHAMPS_ATTENDUS = ['numero', 'client', 'objet', 'montant', 'montant', 'dateEnvoi', 'email', 'tel', 'statut', ''];

async function ouvrirImport(page) {
  await page.click('[data-action="menu"]');
  await page.click('[data-m="importer"]');
}

async function choisir(page, fichier) {
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click('#csv-fichier')]);
  await choix.setFiles(fichier);
}

const champsChoisis = (page) => page.locator('#csv-apercu select[data-colonne]').evaluateAll((l) => l.map((x) => x.value));
const attendreLibelle = (page, t) => page.waitForFunction((x) => document.getElementById('csv-go').textContent === x, t);

test('chaque format du même tableur donne le même aperçu et les mêmes devis', async () => {
  const p = s.page;
  const demandes = [];
  p.on('request', (r) => demandes.push(new URL(r.url()).pathname));
  for (const nom of Object.keys(FORMATS)) {
    demandes.length = 0;
    await ouvrir(p, s.hote.url, { etat: etatDe() });
    await ouvrirImport(p);
    await choisir(p, fichiers.chemin(nom));
    await attendreLibelle(p, `Importer${NB}: 2 ajoutés, 1 refusé`);
    assert.equal(demandes.includes('/lecteurs/tableur.min.js'), !nom.endsWith('.csv'), nom + ' : lecteur chargé');
    assert.equal(await p.locator('#csv-texte').inputValue(), '', nom);
    assert.match(await p.locator('#csv-nom').textContent(), new RegExp(`^${nom.replace('.', '\\.')} · \\d+ Ko$`));
    assert.deepEqual(await champsChoisis(p), CHAMPS_ATTENDUS, nom);
    assert.deepEqual(await p.locator('#csv-apercu thead .entete-import').allTextContents(), ENTETES, nom);
    // The preview's rows are the sheet's, as the fields read them.
    const premiere = await p.locator('#csv-apercu tbody tr').first().locator('th, td').allTextContents();
    assert.deepEqual(premiere.slice(0, 7), ['4', 'D-001', 'Mme Rémy', 'Pose cuisine', `1${NB}000,50${NB}€`, `1${NB}200,60${NB}€`,
      '02/10/2026'].map((t) => t.replace(/\u202f/g, NB)), nom);
    const notes = await p.locator('#csv-apercu .note-import').allTextContents();
    assert.ok(notes.includes(`Colonne ignorée${NB}: «${NB}Remarque${NB}». Choisissez son champ au-dessus si elle compte.`), nom);
    assert.ok(notes.includes('2 lignes passées (vide, total ou en-tête répété).'), nom);
    assert.ok(notes.includes('1 brouillon non importé.'), nom);
    // A workbook has two sheets with data: the one with a header is read, the other can be chosen.
    if (/\.(xlsx|xls|ods)$/.test(nom)) {
      assert.deepEqual(await p.locator('#csv-feuille option').allTextContents(), ['Notes', 'Devis'], nom);
      assert.equal(await p.locator('#csv-feuille').inputValue(), '1');
    } else {
      assert.equal(await p.locator('#csv-feuilles').isHidden(), true);
    }
    assert.equal((await stocke(p)).devis.length, 0, nom + " : rien avant l'import");
    await p.click('#csv-go');
    assert.equal(await toast(p), `2 devis importés, 1 ligne(s) ignorée(s)${NB}: ligne 9 sans client`, nom);
    const devis = (await stocke(p)).devis.map((d) => Object.fromEntries(Object.keys(ATTENDU.devis[0]).map((k) => [k, d[k]])));
    assert.deepEqual(devis, ATTENDU.devis, nom);
  }
  p.removeAllListeners('request');
});

test('le choix des colonnes change la lecture, revient au fichier suivant ; le second import met à jour', async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url, { etat: etatDe() });
  await ouvrirImport(p);
  await choisir(p, fichiers.chemin('devis.xlsx'));
  await attendreLibelle(p, `Importer${NB}: 2 ajoutés, 1 refusé`);
  // "Montant TTC" left out: the HT amount is read.
  await p.locator('#csv-apercu select[data-colonne="4"]').selectOption('');
  await p.waitForFunction(() => document.querySelector('#csv-apercu tbody tr td:nth-of-type(5)')?.classList.contains('colonne-ignoree'));
  await p.click('#csv-go');
  assert.equal(await toast(p), `2 devis importés, 1 ligne(s) ignorée(s)${NB}: ligne 9 sans client`);
  assert.deepEqual((await stocke(p)).devis.map((d) => d.montant), [1000.5, 2000]);
  const avant = (await stocke(p)).devis;

  // The same file again: the choice is back, both quotes are updated.
  await ouvrirImport(p);
  await choisir(p, fichiers.chemin('devis.xlsx'));
  await attendreLibelle(p, `Importer${NB}: 2 mis à jour, 1 refusé`);
  assert.equal((await champsChoisis(p))[4], '');
  await p.locator('#csv-apercu select[data-colonne="4"]').selectOption('montant');
  await attendreLibelle(p, `Importer${NB}: 2 mis à jour, 1 refusé`);
  await p.click('#csv-go');
  assert.equal(await toast(p), `2 devis mis à jour, 1 ligne(s) ignorée(s)${NB}: ligne 9 sans client`);
  const apres = (await stocke(p)).devis;
  assert.deepEqual(apres.map((d) => [d.id, d.montant]), avant.map((d) => [d.id, d === avant[0] ? 1200.6 : 2400]));
});

test('un fichier protégé, abîmé ou trop long : refusé ou laissé, la page répond, rien ne change', async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url, { etat: etatDe() });
  await ouvrirImport(p);
  const cfb = XLSX.CFB.utils.cfb_new();
  XLSX.CFB.utils.cfb_add(cfb, '/EncryptionInfo', new Uint8Array([4, 0, 4, 0, 0x40, 0, 0, 0]));
  XLSX.CFB.utils.cfb_add(cfb, '/EncryptedPackage', new Uint8Array(64));
  await choisir(p, { name: 'devis.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from(XLSX.CFB.write(cfb, { type: 'array' })) });
  const message = `Ce fichier est protégé par un mot de passe${NB}: enregistrez-le sans mot de passe, puis recommencez.`;
  await p.waitForSelector('#csv-apercu .apercu-refus');
  assert.equal(await p.locator('#csv-apercu .apercu-refus').textContent(), message);
  await p.click('#csv-go');
  assert.equal(await toast(p), message);
  assert.equal((await stocke(p)).devis.length, 0);

  // A damaged workbook that the library would read for ever: the page goes on,
  // and a text pasted meanwhile is what the import takes.
  const abime = Buffer.from([0x50, 0x4b, 0x03, 0x04, 20, 0, 0, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8]);
  await choisir(p, { name: 'abime.xlsx', mimeType: 'application/octet-stream', buffer: abime });
  await p.waitForFunction(() => /lecture…$/.test(document.getElementById('csv-nom').textContent));
  await p.fill('#csv-texte', 'client;montant;date\nMme Vite;10;02/10/2026');
  assert.equal(await p.locator('#csv-nom').isHidden(), true);
  await p.click('#csv-go');
  assert.equal(await toast(p), '1 devis importé.');
  assert.deepEqual((await stocke(p)).devis.map((d) => d.client), ['Mme Vite']);
  await ouvrirImport(p);

  // 50,000 rows: refused from the file, which never reaches the text box.
  const lignes = ['client;montant;date'];
  for (let i = 0; i < 50000; i++) lignes.push(`Client ${i};${i};02/10/2026`);
  await choisir(p, { name: 'enorme.csv', mimeType: 'text/csv', buffer: Buffer.from(lignes.join('\n')) });
  await p.waitForFunction(() => /^Fichier trop long/.test(document.querySelector('#csv-apercu .apercu-refus')?.textContent ?? ''));
  assert.equal(await p.locator('#csv-texte').inputValue(), '');
  await p.click('#csv-go');
  assert.match(await toast(p), /^Fichier trop long/);
  assert.equal((await stocke(p)).devis.length, 1);
  assert.deepEqual(s.erreurs, []);
});
