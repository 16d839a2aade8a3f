// The quote's PDF kept with it, in Chromium with the page as built (its PDF
// reader beside it, as a plain web server would serve it) and the host's real
// bridge methods over a data folder of its own (tavolin-pont-ligne): saved with
// the quote into devis-pdf/, opened through the opener, removed with the quote,
// attached to the e-mail follow-up, with the mailto: link when the mail program
// cannot take it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createInterface } from 'node:readline';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync as realpath, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { EXECUTABLE, RACINE } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { donnerReponse } from '../outils/pont.mjs';
import { quand } from '../outils/attente.mjs';
import { fabriquerPdfs } from '../outils/pdf.mjs';

const NB = '\u00a0';
const PAGE = join(RACINE, 'build/page');
const CLE = 'elvarin.relances';
const aujourdhui = () => new Date().toLocaleDateString('sv-SE', { timeZone: 'Europe/Paris' });

let nav;
let pdfs;
const aFermer = [];
before(async () => {
  pdfs = fabriquerPdfs();
  nav = await lancerNavigateur();
});
after(async () => {
  for (const f of aFermer.reverse()) await f();
  await nav?.fermer();
  pdfs?.supprimer();
});

// The build's page folder, as a plain web server serves it.
async function serveurPage() {
  const types = { '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript' };
  const serveur = createServer((req, res) => {
    let chemin = new URL(req.url, 'http://127.0.0.1').pathname;
    if (chemin === '/') chemin = '/index.html';
    const fichier = join(PAGE, chemin);
    if (!/^\/(index\.html|lecteurs\/[\w.]+\.mjs)$/.test(chemin) || !existsSync(fichier)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[chemin.slice(chemin.lastIndexOf('.'))], 'cache-control': 'no-store' });
    res.end(readFileSync(fichier));
  });
  await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
  aFermer.push(() => new Promise((ok) => { serveur.closeAllConnections(); serveur.close(ok); }));
  return `http://127.0.0.1:${serveur.address().port}/`;
}

// The page with the host's bridge over `dossier`; what the host was asked to
// open or to mail is gathered in `recus` and `courriels`.
async function ouvrir(etat) {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-pdf-donnees-'));
  aFermer.push(() => rmSync(dossier, { recursive: true, force: true, maxRetries: 10 }));
  const enfant = spawn(join(dirname(EXECUTABLE), 'tavolin-pont-ligne'), [dossier], { stdio: ['pipe', 'pipe', 'inherit'] });
  aFermer.push(() => enfant.stdin.end());
  const lignes = createInterface({ input: enfant.stdout })[Symbol.asyncIterator]();
  const scripts = JSON.parse((await lignes.next()).value);
  let suite = Promise.resolve();
  const recus = [];
  const courriels = [];
  const page = await nav.contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  // Each question is noted; the answers are taken in turn from `reponses`, yes once they are out.
  const questions = [];
  const reponses = [];
  page.on('dialog', (d) => {
    questions.push(d.message());
    return reponses.length && !reponses.shift() ? d.dismiss() : d.accept();
  });
  await page.exposeFunction('versHote', (texte) => {
    suite = suite.then(async () => {
      enfant.stdin.write(JSON.stringify(texte) + '\n');
      const r = JSON.parse((await lignes.next()).value);
      recus.push(...r.recus);
      courriels.push(...r.courriels);
      await donnerReponse(page, r);
    }).catch(() => {});
  });
  await page.addInitScript({ content: 'window.external={invoke:s=>window.versHote(s)}' });
  await page.addInitScript({ content: scripts.stub });
  for (const stub of scripts.registre) await page.addInitScript({ content: stub });
  await page.addInitScript({ content: scripts.interception });
  await page.addInitScript(([cle, valeur]) => {
    if (!sessionStorage.getItem('pose')) {
      localStorage.setItem(cle, valeur);
      sessionStorage.setItem('pose', '1');
    }
  }, [CLE, JSON.stringify(etat)]);
  await page.goto(await serveurPage());
  await page.waitForSelector('#liste-devis');
  return { page, dossier, recus, courriels, erreurs, questions, reponses };
}

function etat({ devis = [], aValider = [] } = {}) {
  return {
    revision: 1, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: aujourdhui(), filtre: 'cours', devis, aValider, journal: [],
  };
}
const devis = (id, autres = {}) => ({
  id, numero: 'D-1', client: 'Mme Martin', objet: 'Cuisine', montant: 1000, dateEnvoi: aujourdhui(),
  email: 'martin@exemple.fr', tel: '', canal: 'email', statut: 'attente', relances: [], ...autres,
});
const item = (devisId) => ({
  id: `v-${devisId}-1`, type: 'relance', devisId, n: 1, texte: 'Bonjour,\n\nJe vous remets le devis en pièce jointe.\n\nMoi',
  canal: 'email', jour: aujourdhui(), j: 6,
});
const stocke = (page) => page.evaluate((c) => JSON.parse(localStorage.getItem(c)), CLE);
const toast = (page) => page.evaluate(() => document.querySelector('.toast.visible')?.textContent ?? null);
const fichierPdf = (dossier, id) => join(dossier, 'devis-pdf', id + '.pdf');

async function choisir(page, fichier) {
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-action="lire-pdf"]')]);
  await choix.setFiles(fichier);
}

test('le PDF enregistré avec son devis est écrit entier dans devis-pdf/, ouvert par l\'ouvreur, retiré avec le devis', async () => {
  const { page, dossier, recus, erreurs } = await ouvrir(etat());
  await page.click('[data-action="ajouter"]');
  await choisir(page, pdfs.chemin('droite'));
  await page.waitForSelector('.marque-pdf');
  await page.click('#form-devis button[type="submit"]');
  const d = await quand(async () => (await stocke(page)).devis.find((x) => x.pdf), 'le devis nommant son PDF');
  assert.deepEqual(d.pdf, { nom: 'droite.pdf' });
  assert.equal(d.client, 'Mme Claire Martin');
  assert.deepEqual(readFileSync(fichierPdf(dossier, d.id)), readFileSync(pdfs.chemin('droite')));
  // The record on disk names it too.
  await quand(() => JSON.parse(readFileSync(join(dossier, 'relances.json'), 'utf8')).devis[0].pdf?.nom === 'droite.pdf',
    'le fichier du registre nommant le PDF');

  await page.click(`[data-action="editer"][data-id="${d.id}"]`);
  assert.equal(await page.locator('#pdf-nom').textContent(), 'droite.pdf');
  await page.click('#form-devis [data-action="ouvrir-pdf"]');
  await quand(() => recus.length === 1, 'le PDF remis à l\'ouvreur');
  assert.deepEqual(recus, ['fichier:' + realpath(fichierPdf(dossier, d.id))]);

  await page.click('#form-devis [data-action="supprimer-devis"]');
  await quand(() => !existsSync(fichierPdf(dossier, d.id)), 'le PDF retiré avec son devis');
  assert.deepEqual((await stocke(page)).devis, []);
  assert.deepEqual(erreurs, []);
});

test('« Retirer » puis enregistrer : le devis ne nomme plus de PDF et le fichier part ; « Tout effacer » retire les autres', async () => {
  const { page, dossier } = await ouvrir(etat({ devis: [devis('a', { pdf: { nom: 'a.pdf' } }), devis('b', { pdf: { nom: 'b.pdf' } })] }));
  for (const id of ['a', 'b']) {
    mkdirSync(join(dossier, 'devis-pdf'), { recursive: true });
    writeFileSync(fichierPdf(dossier, id), '%PDF-1.7 ' + id);
  }
  await page.click('[data-action="editer"][data-id="a"]');
  await page.click('[data-action="retirer-pdf"]');
  await page.click('#form-devis button[type="submit"]');
  await quand(() => !existsSync(fichierPdf(dossier, 'a')), 'le PDF retiré');
  assert.equal((await stocke(page)).devis.find((x) => x.id === 'a').pdf, null);
  assert.ok(existsSync(fichierPdf(dossier, 'b')));

  await page.click('[data-action="menu"]');
  await page.click('[data-m="effacer"]');
  await quand(() => !existsSync(fichierPdf(dossier, 'b')), 'le PDF retiré par « Tout effacer »');
});

test('la liste montre le PDF du devis : son nom, « Ouvrir » par l\'ouvreur, « Retirer » après la question', async () => {
  const nom = 'devis <D-1> & co.pdf';
  const { page, dossier, recus, erreurs, questions, reponses } = await ouvrir(etat({
    devis: [devis('a', { pdf: { nom } }), devis('b', { client: 'M. Bernard' })],
  }));
  mkdirSync(join(dossier, 'devis-pdf'), { recursive: true });
  writeFileSync(fichierPdf(dossier, 'a'), '%PDF-1.7 a');
  const ligne = (id) => page.locator(`#devis-${id}`);
  assert.equal(await ligne('a').locator('.piece-devis .pdf-nom').textContent(), nom);
  assert.equal(await ligne('b').locator('.piece-devis').count(), 0, 'un devis sans PDF n\'en montre pas');

  await ligne('a').locator('[data-action="ouvrir-pdf"]').click();
  await quand(() => recus.length === 1, 'le PDF remis à l\'ouvreur depuis la liste');
  assert.deepEqual(recus, ['fichier:' + realpath(fichierPdf(dossier, 'a'))]);

  // "Non" to the question leaves the quote and its file as they were.
  reponses.push(false);
  await ligne('a').locator('[data-action="supprimer-pdf"]').click();
  await quand(() => questions.length === 1, 'la question avant de retirer');
  assert.equal(questions[0], `Retirer le PDF «${NB}${nom}${NB}» du devis de Mme Martin ?`);
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(existsSync(fichierPdf(dossier, 'a')));
  assert.deepEqual((await stocke(page)).devis[0].pdf, { nom });

  await ligne('a').locator('[data-action="supprimer-pdf"]').click();
  await quand(() => !existsSync(fichierPdf(dossier, 'a')), 'le fichier retiré du dossier');
  assert.equal((await stocke(page)).devis[0].pdf, null);
  assert.equal(await ligne('a').locator('.piece-devis').count(), 0, 'la ligne ne montre plus de PDF');
  assert.deepEqual(erreurs, []);
});

test('la relance par e-mail part avec son PDF ; sinon le lien mailto: et l\'endroit du fichier', async () => {
  const cas = [
    ['martin@exemple.fr', true],
    ['refus@exemple.fr', false],
  ];
  for (const [email, joint] of cas) {
    const { page, dossier, recus, courriels } = await ouvrir(etat({ devis: [devis('a', { email, pdf: { nom: 'devis.pdf' } })], aValider: [item('a')] }));
    mkdirSync(join(dossier, 'devis-pdf'), { recursive: true });
    writeFileSync(fichierPdf(dossier, 'a'), '%PDF-1.7 a');
    await page.click('[data-action="valider"][data-id="v-a-1"]');
    await quand(() => courriels.length === 1, 'le message remis au programme de courrier');
    assert.deepEqual(courriels[0], {
      adresse: email, sujet: 'Devis D-1 : Cuisine', texte: item('a').texte, piece: realpath(fichierPdf(dossier, 'a')),
    });
    // Recorded as any follow-up.
    const d = (await stocke(page)).devis[0];
    assert.equal(d.relances.length, 1);
    if (joint) {
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(recus, []);
    } else {
      await quand(() => recus.length === 1, 'le lien mailto: de repli');
      assert.match(recus[0], /^mailto:refus@exemple\.fr\?subject=Devis%20D-1%20%3A%20Cuisine&body=Bonjour/);
      assert.equal(await toast(page), `Le PDF du devis n'a pas pu être joint${NB}: le message s'ouvre sans lui. `
        + `Joignez-le vous-même, il est ici${NB}: ${realpath(fichierPdf(dossier, 'a'))}`);
    }
  }
});

test('un PDF de plus de 20 Mo remplit le formulaire mais n\'est pas gardé', async () => {
  const { page, dossier } = await ouvrir(etat());
  const gros = join(pdfs.dossier, 'gros.pdf');
  writeFileSync(gros, Buffer.concat([readFileSync(pdfs.chemin('gauche')), Buffer.alloc(20 * 1024 * 1024, 0x20)]));
  await page.click('[data-action="ajouter"]');
  await choisir(page, gros);
  await page.waitForSelector('.marque-pdf');
  assert.equal(await toast(page), `Ce PDF dépasse 20 Mo${NB}: il ne peut pas être gardé avec le devis.`);
  await page.click('#form-devis button[type="submit"]');
  await quand(async () => (await stocke(page)).devis.length === 1, 'le devis enregistré');
  await new Promise((r) => setTimeout(r, 300));
  assert.ok(!(await stocke(page)).devis[0].pdf);
  assert.ok(!existsSync(join(dossier, 'devis-pdf')));
});

test('un PDF de 20 Mo tout juste passe le pont en un appel et arrive entier', async () => {
  const { page, dossier } = await ouvrir(etat());
  const base = readFileSync(pdfs.chemin('gauche'));
  const limite = join(pdfs.dossier, 'limite.pdf');
  writeFileSync(limite, Buffer.concat([base, Buffer.alloc(20 * 1024 * 1024 - base.length, 0x20)]));
  await page.click('[data-action="ajouter"]');
  await choisir(page, limite);
  await page.waitForSelector('.marque-pdf');
  await page.click('#form-devis button[type="submit"]');
  const d = await quand(async () => (await stocke(page)).devis.find((x) => x.pdf), 'le devis nommant son PDF');
  assert.ok(readFileSync(fichierPdf(dossier, d.id)).equals(readFileSync(limite)));
});
