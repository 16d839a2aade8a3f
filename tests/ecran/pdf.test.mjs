// The quote form read from a PDF, in Chromium with the executable serving the
// page and its PDF reader: PDFs made by LibreOffice in three layouts fill the
// form, a scan fills nothing, a damaged file says so; the reader is fetched
// from the host only once a PDF is chosen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { preparer, ouvrir, stocke, etatDe, NB } from './aide.mjs';
import { fabriquerPdfs, DEVIS_PDF } from '../outils/pdf.mjs';

let s;
let pdfs;
before(async () => {
  pdfs = fabriquerPdfs();
  s = await preparer();
});
after(async () => {
  await s?.fermer();
  pdfs?.supprimer();
});

const CHAMPS = ['client', 'numero', 'objet', 'montant', 'dateEnvoi', 'email', 'tel'];
const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const typo = (t) => t.replace(/ (?=[:;?!»])/g, NB);

async function nouveauDevis(page) {
  await ouvrir(page, s.hote.url, { etat: etatDe() });
  await page.click('[data-action="ajouter"]');
}

async function choisir(page, fichier) {
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-action="lire-pdf"]')]);
  await choix.setFiles(fichier);
}

const valeurs = (page) => page.evaluate((noms) => {
  const f = document.getElementById('form-devis');
  return Object.fromEntries(noms.map((n) => [n, f.elements.namedItem(n).value]));
}, CHAMPS);
const marques = (page) => page.evaluate(() => Array.from(document.querySelectorAll('.champ-lu-pdf'),
  (c) => c.querySelector('input').name).sort());

test('chaque mise en page remplit le formulaire, champs marqués « lu dans le PDF »', async () => {
  const p = s.page;
  const demandes = [];
  p.on('request', (r) => demandes.push(r.url()));
  for (const nom of ['droite', 'gauche', 'tableau']) {
    demandes.length = 0;
    await nouveauDevis(p);
    assert.deepEqual(demandes.filter((u) => u.includes('/lecteurs/')), [], 'lecteur chargé avant le choix');
    await choisir(p, pdfs.chemin(nom));
    const attendu = DEVIS_PDF[nom].champs;
    await p.waitForFunction((n) => document.querySelectorAll('.marque-pdf').length === n, Object.keys(attendu).length);
    const lues = await valeurs(p);
    for (const [cle, valeur] of Object.entries(attendu)) assert.equal(lues[cle], valeur, `${nom} : ${cle}`);
    assert.deepEqual(await marques(p), Object.keys(attendu).sort(), nom);
    assert.equal(await p.locator('#pdf-nom').textContent(), nom + '.pdf');
    // Nothing saved before the user saves.
    assert.equal((await stocke(p)).devis.length, 0);
  }
  // Only the tool's own origin was ever asked for anything.
  const origine = new URL(s.hote.url).origin;
  assert.deepEqual(demandes.filter((u) => !u.startsWith(origine) && !u.startsWith('data:') && !u.startsWith('blob:')), []);
  assert.ok(demandes.some((u) => u === origine + '/lecteurs/pdf.worker.min.mjs'));
});

test('changer un champ lu ou cliquer sa marque l\'accepte ; enregistrer garde les champs', async () => {
  const p = s.page;
  await nouveauDevis(p);
  await choisir(p, pdfs.chemin('droite'));
  await p.waitForSelector('.marque-pdf');
  await p.fill('input[name="client"]', 'Mme C. Martin');
  await p.locator('.champ-lu-pdf:has(input[name="numero"]) .marque-pdf').click();
  const restantes = await marques(p);
  assert.ok(!restantes.includes('client') && !restantes.includes('numero') && restantes.includes('montant'));
  await p.click('#form-devis button[type="submit"]');
  await p.waitForFunction(() => !document.querySelector('#fenetre-zone .fenetre'));
  const [d] = (await stocke(p)).devis;
  assert.equal(d.client, 'Mme C. Martin');
  assert.equal(d.numero, 'D-2026-050');
  assert.equal(d.montant, 2400);
  assert.equal(d.dateEnvoi, '2026-03-03');
  // A plain browser has nowhere to keep the file.
  assert.ok(!d.pdf);
});

test('un scan ne remplit rien, un fichier abîmé ou qui n\'est pas un PDF le dit', async () => {
  const p = s.page;
  const cas = [
    [pdfs.chemin('scan'), 'Ce PDF ne contient pas de texte lisible (document scanné ?) : saisissez le devis à la main.'],
    [{ name: 'abime.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.7\n1 0 obj << /Type /Catalog\ncassé') },
      'Ce fichier PDF est endommagé ou illisible : saisissez le devis à la main.'],
    [{ name: 'devis.pdf', mimeType: 'application/pdf', buffer: Buffer.from('Bonjour') }, "Ce fichier n'est pas un PDF."],
  ];
  for (const [fichier, message] of cas) {
    await nouveauDevis(p);
    await choisir(p, fichier);
    await p.waitForFunction((m) => document.querySelector('.toast-zone .toast.visible')?.textContent === m, typo(message));
    assert.deepEqual(await marques(p), []);
    assert.equal((await valeurs(p)).client, '');
  }
});

test('un PDF déposé sur le formulaire ouvert est lu de même', async () => {
  const p = s.page;
  await nouveauDevis(p);
  const octets = [...readFileSync(pdfs.chemin('gauche'))];
  await p.evaluate((o) => {
    const t = new DataTransfer();
    t.items.add(new File([new Uint8Array(o)], 'gauche.pdf', { type: 'application/pdf' }));
    const form = document.getElementById('form-devis');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      form.dispatchEvent(new DragEvent(type, { dataTransfer: t, bubbles: true, cancelable: true }));
    }
  }, octets);
  await p.waitForFunction(() => document.querySelectorAll('.marque-pdf').length === 6);
  assert.equal((await valeurs(p)).numero, '2026-017');
  assert.match(await toast(p), /Lu dans le PDF/);
});
