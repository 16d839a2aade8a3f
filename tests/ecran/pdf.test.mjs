// The quote form read from a PDF, in Chromium with the executable serving the
// page and its PDF reader: PDFs made by LibreOffice in three layouts fill the
// form, a scan fills nothing, a damaged file says so; the reader is fetched
// from the host only once a PDF is chosen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { preparer, ouvrir, stocke, etatDe, devis, NB } from './aide.mjs';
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

// Drops the PDF's bytes on the element `selecteur`; gives, per event, whether
// the page took it over from the engine (a drop left to the engine opens the file).
const deposer = (page, selecteur, octets) => page.evaluate(([sel, o]) => {
  const t = new DataTransfer();
  t.items.add(new File([new Uint8Array(o)], 'gauche.pdf', { type: 'application/pdf' }));
  const cible = document.querySelector(sel);
  return ['dragenter', 'dragover', 'drop'].map((type) => {
    const e = new DragEvent(type, { dataTransfer: t, bubbles: true, cancelable: true });
    cible.dispatchEvent(e);
    return e.defaultPrevented;
  });
}, [selecteur, octets]);

test('un PDF déposé sur le formulaire ouvert est lu de même ; ailleurs, la page le refuse sans le lire', async () => {
  const p = s.page;
  const octets = [...readFileSync(pdfs.chemin('gauche'))];
  await ouvrir(p, s.hote.url, { etat: etatDe({ devis: [devis('a', 3)] }) });
  assert.deepEqual(await deposer(p, '#devis-a', octets), [true, true, true], 'sur la liste');
  await p.click('[data-action="ajouter"]');
  assert.deepEqual(await deposer(p, '#fenetre-zone .voile', octets), [true, true, true], 'sur le voile');
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(await marques(p), []);
  assert.equal(p.url(), s.hote.url);

  assert.deepEqual(await deposer(p, '#form-devis', octets), [true, true, true], 'sur le formulaire');
  await p.waitForFunction(() => document.querySelectorAll('.marque-pdf').length === 6);
  assert.equal((await valeurs(p)).numero, '2026-017');
  assert.match(await toast(p), /Lu dans le PDF/);
});

test('dans un navigateur, la liste nomme le PDF du devis sans offrir de l\'ouvrir ; « Retirer » le retire', async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url, { etat: etatDe({ devis: [devis('a', 3, { pdf: { nom: 'devis-a.pdf' } })] }) });
  const piece = p.locator('#devis-a .piece-devis');
  assert.equal(await piece.locator('.pdf-nom').textContent(), 'devis-a.pdf');
  assert.equal(await piece.locator('[data-action="ouvrir-pdf"]').count(), 0, 'rien à ouvrir sans le dossier de l\'application');
  p.once('dialog', (d) => d.accept());
  await piece.locator('[data-action="supprimer-pdf"]').click();
  await p.waitForFunction(() => !document.querySelector('#devis-a .piece-devis'));
  assert.equal((await stocke(p)).devis[0].pdf, null);
});

test('le fichier que la fenêtre de bureau remet est lu s\'il est tombé sur le formulaire ouvert, et seulement là', async () => {
  const p = s.page;
  const contenu = readFileSync(pdfs.chemin('droite')).toString('base64');
  const remettre = (x, y, autres = {}) => p.evaluate((d) => window.elvFichierDepose(d), { nom: 'droite.pdf', x, y, contenu, ...autres });
  await ouvrir(p, s.hote.url, { etat: etatDe({ devis: [devis('a', 3)] }) });
  const ligne = await p.locator('#devis-a').boundingBox();
  await remettre(ligne.x + 5, ligne.y + 5);
  await p.click('[data-action="ajouter"]');
  await remettre(3, 3);
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual(await marques(p), [], 'rien de lu hors du formulaire');
  const form = await p.locator('#form-devis .pdf-devis').boundingBox();
  await remettre(form.x + 5, form.y + 5, { contenu: undefined, trop: true });
  await p.waitForFunction((m) => document.querySelector('.toast-zone .toast.visible')?.textContent === m,
    typo(`Ce PDF dépasse 20 Mo : il ne peut pas être gardé avec le devis.`));
  assert.deepEqual(await marques(p), []);
  await remettre(form.x + 5, form.y + 5);
  await p.waitForFunction((n) => document.querySelectorAll('.marque-pdf').length === n, Object.keys(DEVIS_PDF.droite.champs).length);
  assert.equal((await valeurs(p)).numero, 'D-2026-050');
  assert.equal(await p.locator('#pdf-nom').textContent(), 'droite.pdf');
});
