// Downloads, file choice and the clipboard, in Chromium against the page the
// real executable serves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { banc } from './banc.mjs';

const b = banc();
const BOM = [0xef, 0xbb, 0xbf];

async function telecharger(page, nom, contenu, type) {
  const [telechargement] = await Promise.all([
    page.waitForEvent('download'),
    page.evaluate((a) => Elv.telecharger(...a), type === undefined ? [nom, contenu] : [nom, contenu, type]),
  ]);
  const octets = await readFile(await telechargement.path());
  return { nom: telechargement.suggestedFilename(), octets: [...octets], url: telechargement.url() };
}

test('les téléchargements portent le nom et du texte UTF-8, avec un BOM pour le CSV seulement', async () => {
  const page = await b.ouvrir();
  const texte = 'Client;Montant\r\nÉlise;1 250,50 €';
  const utf8 = [...Buffer.from(texte)];
  const cas = [
    ['devis-2026-10-12-0905.csv', 'text/csv;charset=utf-8', [...BOM, ...utf8]],
    ['liste.csv', 'text/csv', [...BOM, ...utf8]],
    ['relances-sauvegarde.json', 'application/json', utf8],
    ['notes.txt', undefined, utf8],
  ];
  for (const [nom, type, attendu] of cas) {
    const r = await telecharger(page, nom, texte, type);
    assert.equal(r.nom, nom);
    assert.deepEqual(r.octets, attendu, `${nom} (${type})`);
  }
  assert.equal(await page.evaluate(() => document.querySelectorAll('body > a').length), 0);
  await page.close();
});

test("l'adresse du téléchargement est libérée 2000 ms plus tard", async () => {
  const page = await b.ouvrirHorloge();
  const { url } = await telecharger(page, 'a.json', '{}', 'application/json');
  const lisible = () => page.evaluate((u) => fetch(u).then(() => true, () => false), url);
  await page.clock.runFor(1999);
  assert.equal(await lisible(), true);
  await page.clock.runFor(1);
  assert.equal(await lisible(), false);
  await page.close();
});

test('choisirFichier donne le premier fichier choisi, en texte décodé selon ses octets', async () => {
  const page = await b.ouvrir();
  const fixture = (nom) => [...readFileSync(new URL(`../fixtures/csv/${nom}`, import.meta.url))];
  const excel = `Mme Lefèvre;D-101;Porte d'entrée;1\u00a0200,50\u00a0€;02/10/2026;;06 12 34 56 78`;
  const cas = [
    [[...BOM, ...Buffer.from('a;é\r\n')], 'a;é\r\n'],
    [[...Buffer.from('x'), 0xff, ...Buffer.from('y')], 'xÿy'],
    [[], ''],
    // The fixtures are compared on their first data line.
    [fixture('excel-windows-1252.csv'), excel, 1],
    [fixture('utf8.csv'), excel, 1],
    [fixture('utf8-bom.csv'), excel, 1],
    [fixture('texte-unicode-utf16le.txt'), excel.replaceAll(';', '\t'), 1],
    // Windows-1252 that happens to be valid UTF-8, and UTF-16 without its mark.
    [fixture('windows-1252-utf8-valide.csv'), 'CAFÉ–BAR;Ecran 24";1 200;02/10/2026', 1],
    [fixture('utf16le-sans-bom.txt'), 'Mme Lefèvre\tPorte\t1 200\t02/10/2026', 1],
  ];
  for (const [octets, texte, ligne] of cas) {
    const [selecteur] = await Promise.all([
      page.waitForEvent('filechooser'),
      page.evaluate(() => { window.choix = Elv.choisirFichier('.csv,text/csv,.txt'); }),
    ]);
    assert.equal(selecteur.isMultiple(), false);
    assert.equal(await selecteur.element().getAttribute('accept'), '.csv,text/csv,.txt');
    await selecteur.setFiles({ name: 'devis.csv', mimeType: 'text/csv', buffer: Buffer.from(octets) });
    const choix = await page.evaluate(() => window.choix);
    assert.equal(choix.nom, 'devis.csv');
    assert.equal(ligne === undefined ? choix.texte : choix.texte.split('\r\n')[ligne], texte);
  }
  // No filter when none is given; a choice that becomes empty gives null.
  const [selecteur] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.evaluate(() => { window.choix = Elv.choisirFichier(''); }),
  ]);
  assert.equal(await selecteur.element().getAttribute('accept'), null);
  await selecteur.setFiles([]);
  assert.equal(await page.evaluate(() => window.choix), null);
  await page.close();
});

test('copier met le texte dans le presse-papiers, à défaut par la commande de copie', async () => {
  await b.navigateur.contexte.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: b.hote.url });
  const page = await b.ouvrir();
  assert.equal(await page.evaluate(() => Elv.copier('Bonjour Élise')), true);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'Bonjour Élise');
  // The tool's own message fields are textareas too: count only what copier adds.
  const avant = await page.evaluate(() => document.querySelectorAll('textarea').length);
  const repli = await page.evaluate(async (avant) => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('refusé'));
    const ok = await Elv.copier('par la commande');
    return { ok, champs: document.querySelectorAll('textarea').length - avant };
  }, avant);
  assert.deepEqual(repli, { ok: true, champs: 0 });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'par la commande');
  // Both refused: false, and the hidden field is gone all the same.
  const echec = await page.evaluate(async (avant) => {
    document.execCommand = () => {
      throw new Error('refusé');
    };
    const ok = await Elv.copier('rien');
    return { ok, champs: document.querySelectorAll('textarea').length - avant };
  }, avant);
  assert.deepEqual(echec, { ok: false, champs: 0 });
  await page.close();
});
