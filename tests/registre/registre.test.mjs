// The record's two stores in Chromium: the page as built, with the host's real
// bridge scripts and the host's real record methods over a folder of its own
// (tavolin-pont-ligne), or with no bridge at all as in a plain browser. Each
// test has its own origin (so its own local storage) and its own folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { EXECUTABLE, RACINE } from '../outils/hote.mjs';
import { remplir } from '../outils/disque.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { donnerReponse } from '../outils/pont.mjs';
import { serveurEssai } from '../kit/serveur-essai.mjs';

const N = '\u00a0';
const ECHEC = `Enregistrement impossible${N}: vos dernières modifications ne sont pas sauvegardées. Exportez une sauvegarde (Fichier).`;
const PAGE = readFileSync(join(RACINE, 'build/page/index.html'), 'utf8');
const CLE = 'elvarin.relances';

let nav;
const aFermer = [];
before(async () => { nav = await lancerNavigateur(); });
after(async () => {
  for (const f of aFermer.reverse()) await f();
  await nav?.fermer();
});

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
const aujourdhui = () => new Date().toLocaleDateString('sv-SE', { timeZone: 'Europe/Paris' });

// A user's record, not the example: its client names show which one the page took.
function record(revision, client, derniereBoucle = '2000-01-01') {
  return {
    revision,
    version: 1,
    exemple: false,
    reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0,
    derniereBoucle,
    filtre: 'cours',
    devis: [{ id: 'u1', numero: 'D-1', client, objet: 'Cuisine', montant: 3000, dateEnvoi: aujourdhui(), email: 'a@exemple.fr', tel: '', canal: 'email', statut: 'attente', relances: [] }],
    aValider: [],
    journal: [],
  };
}

// Real file systems under the folder, in a mount namespace of the bridge's own
// ("$1" the folder, "$2" the program): a tmpfs of 256 KiB holding what the
// folder held, or the folder bind-mounted read-only.
const MONTAGES = {
  tmpfs: 'set -e; g=$(mktemp -d); cp -a "$1"/. "$g"/; mount -t tmpfs -o size=256k tmpfs "$1"; cp -a "$g"/. "$1"/; rm -rf "$g"; exec "$2" "$1"',
  lecture: 'set -e; mount --bind "$1" "$1"; mount -o remount,ro,bind "$1"; exec "$2" "$1"',
};

// The host's bridge on a pipe, over `dossier`; answers in order, after the page's call.
function demarrerPont(dossier, montage) {
  const programme = join(dirname(EXECUTABLE), 'tavolin-pont-ligne');
  const enfant = montage
    ? spawn('unshare', ['-m', 'sh', '-c', MONTAGES[montage], 'sh', dossier, programme], { stdio: ['pipe', 'pipe', 'inherit'] })
    : spawn(programme, [dossier], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lignes = createInterface({ input: enfant.stdout })[Symbol.asyncIterator]();
  let suite = Promise.resolve();
  return {
    scripts: lignes.next().then((l) => JSON.parse(l.value)),
    // Each call's method and first number (a write's revision), in order.
    appels: [],
    traiter(message) {
      try {
        const { method, params } = JSON.parse(message.split('\n')[0]);
        this.appels.push([method, ...params.filter((x) => typeof x === 'number')]);
      } catch { /* not a call */ }
      suite = suite.then(async () => {
        enfant.stdin.write(JSON.stringify(message) + '\n');
        return JSON.parse((await lignes.next()).value);
      });
      return suite;
    },
    fermer() { enfant.stdin.end(); },
    // The folder as the bridge sees it, through its own mounts.
    vu: join('/proc', String(enfant.pid), 'root', dossier),
    pid: enfant.pid,
  };
}

// A fresh origin and folder; `fichier` goes into the folder's record file, `local`
// into the origin's storage before the page's scripts run. Without `pont` the page
// runs as in a plain browser.
async function ouvrir({ pont = true, fichier, local, dossier, montage } = {}) {
  const serveur = await serveurEssai(PAGE);
  aFermer.push(() => serveur.fermer());
  dossier ||= mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
  aFermer.push(() => rmSync(dossier, { recursive: true, force: true, maxRetries: 10 }));
  if (fichier) writeFileSync(join(dossier, 'relances.json'), typeof fichier === 'string' ? fichier : JSON.stringify(fichier, null, 2));
  const page = await nav.contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  page.on('dialog', (d) => d.accept());
  if (local) {
    await page.addInitScript(([cle, valeur]) => {
      if (!sessionStorage.getItem('pose')) {
        localStorage.setItem(cle, valeur);
        sessionStorage.setItem('pose', '1');
      }
    }, [CLE, JSON.stringify(local)]);
  }
  let p = null;
  if (pont) {
    p = demarrerPont(dossier, montage);
    aFermer.push(() => p.fermer());
    const scripts = await p.scripts;
    await page.exposeFunction('versHote', (texte) => {
      p.traiter(texte).then((r) => donnerReponse(page, r)).catch(() => {});
    });
    await page.addInitScript({ content: 'window.external={invoke:s=>window.versHote(s)}' });
    await page.addInitScript({ content: scripts.stub });
    for (const stub of scripts.registre) await page.addInitScript({ content: stub });
    await page.addInitScript({ content: scripts.interception });
  }
  await page.goto(serveur.url);
  await page.waitForSelector('#liste-devis');
  return { page, dossier, erreurs, url: serveur.url, pont: p };
}

const lireFichier = (dossier) => {
  try {
    return JSON.parse(readFileSync(join(dossier, 'relances.json'), 'utf8'));
  } catch {
    return null;
  }
};
async function attendreFichier(dossier, condition) {
  for (let i = 0; i < 100; i++) {
    const r = lireFichier(dossier);
    if (r && condition(r)) return r;
    await attendre(50);
  }
  assert.fail('le fichier n\'a pas pris la forme attendue : ' + JSON.stringify(lireFichier(dossier))?.slice(0, 200));
}
const stocke = (page) => page.evaluate((c) => JSON.parse(localStorage.getItem(c)), CLE);
const clients = (r) => r.devis.map((d) => d.client);
// Changes that save, seen in the record: the quote list's filter; an answer,
// then the return to waiting, each with its journal line (the record grows).
const filtrer = (page, code) => page.click(`#filtres [data-filtre="${code}"]`);
const repondre = (page) => page.click('#liste-devis [data-action="rep"]');
const toast = (page) => page.evaluate(() => document.querySelector('.toast.visible')?.textContent ?? null);

// Fills the origin's quota, down to single characters, so that the next save fails.
const remplirStockage = (page) => page.evaluate(() => {
  let n = 0;
  for (let taille = 1 << 20; taille >= 1; taille >>= 1) {
    const bloc = 'x'.repeat(taille);
    for (;;) {
      try {
        localStorage.setItem(`remplissage-${n++}`, bloc);
      } catch {
        break;
      }
    }
  }
});

test("le record du fichier est pris sans un mot quand le stockage n'en a pas, et les deux reçoivent la révision suivante", async () => {
  const { page, dossier, erreurs } = await ouvrir({ fichier: record(7, 'Atelier Mercier') });
  const ecrit = await attendreFichier(dossier, (r) => r.revision === 8);
  assert.deepEqual(clients(ecrit), ['Atelier Mercier']);
  // The pass ran as usual, and the file is the backup's format with the revision
  // first; local storage holds the same text, made once for both.
  assert.equal(ecrit.derniereBoucle, aujourdhui());
  const texte = readFileSync(join(dossier, 'relances.json'), 'utf8');
  assert.ok(texte.startsWith('{"revision":8,"version":1,'), texte.slice(0, 40));
  assert.equal(await page.evaluate(() => localStorage.getItem('elvarin.relances')), texte);
  const local = await stocke(page);
  assert.equal(local.revision, 8);
  assert.deepEqual(clients(local), ['Atelier Mercier']);
  assert.match(await page.locator('#liste-devis').innerText(), /Atelier Mercier/);
  assert.equal(await toast(page), null);
  assert.deepEqual(erreurs, []);
});

test("un stockage plus récent que le fichier et la boucle du jour : le fichier reçoit le record une fois, pas deux", async () => {
  const { page, dossier, pont } = await ouvrir({ local: record(5, 'Stockage'), fichier: record(3, 'Fichier') });
  const f = await attendreFichier(dossier, (r) => r.revision === 6);
  assert.deepEqual(clients(f), ['Stockage']);
  await attendre(500);
  assert.deepEqual(pont.appels.filter(([m]) => m === 'elvEcrireRegistre'), [['elvEcrireRegistre', 6]]);
  await page.close();
});

test('le plus récent des deux gagne ; le fichier est mis à jour d\'après un stockage plus récent', async (t) => {
  const cas = [
    { nom: 'fichier plus récent', local: record(3, 'Stockage'), fichier: record(5, 'Fichier'), pris: 'Fichier' },
    { nom: 'stockage plus récent', local: record(5, 'Stockage'), fichier: record(3, 'Fichier'), pris: 'Stockage' },
    { nom: 'stockage sans révision', local: { ...record(0, 'Stockage'), revision: undefined }, fichier: record(1, 'Fichier'), pris: 'Fichier' },
    { nom: 'fichier illisible', local: record(2, 'Stockage'), fichier: '{"revision": 9, "devis": [', pris: 'Stockage' },
  ];
  for (const c of cas) {
    await t.test(c.nom, async () => {
      // The day's pass has already run: nothing saves, so what shows is what was taken.
      const jour = aujourdhui();
      const local = { ...c.local, derniereBoucle: jour };
      const fichier = typeof c.fichier === 'string' ? c.fichier : { ...c.fichier, derniereBoucle: jour };
      const { page, dossier } = await ouvrir({ local, fichier });
      await page.waitForFunction((client) => document.getElementById('liste-devis').textContent.includes(client), c.pris);
      if (c.pris === 'Stockage' && typeof c.fichier !== 'string') {
        const f = await attendreFichier(dossier, (r) => clients(r)[0] === 'Stockage');
        assert.equal(f.revision, 5);
      }
      await page.close();
    });
  }
});

test('un enregistrement refusé par le stockage est gardé entier dans le fichier, sans un mot, et retrouvé à la réouverture', async () => {
  const { page, dossier, url } = await ouvrir({ fichier: record(1, 'Atelier Mercier') });
  await attendreFichier(dossier, (r) => r.revision === 2);
  await remplirStockage(page);
  await repondre(page);
  const f = await attendreFichier(dossier, (r) => r.revision === 3);
  assert.equal(f.devis[0].statut, 'accepte');
  assert.equal((await stocke(page)).revision, 2);
  await attendre(200);
  assert.notEqual(await toast(page), ECHEC);

  // The storage still holds revision 2: the file's 3, with the answer, is taken.
  await page.goto(url);
  await page.waitForFunction(() => document.querySelector('#liste-devis .statut')?.textContent === 'Accepté');
  await page.close();
});

test("un enregistrement qu'aucun des deux n'a pris montre son message en dernier, après celui de l'action", async (t) => {
  for (const pont of [true, false]) {
    await t.test(pont ? "avec le fichier de l'hôte" : 'dans un simple navigateur', async () => {
      const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
      // A folder where the record file should be: every write of it fails.
      mkdirSync(join(dossier, 'relances.json'));
      const { page } = await ouvrir({ pont, dossier, local: record(1, 'Atelier Mercier', aujourdhui()) });
      await remplirStockage(page);
      await page.click('[data-action="menu"]');
      await page.click('[data-m="importer"]');
      await page.fill('#csv-texte', 'client;montant;date\nMme Martin;1200;02/10/2026');
      await page.click('#csv-go');
      await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
      await attendre(300);
      assert.equal(await toast(page), ECHEC);
      await page.close();
    });
  }
});

test('une validation dont le record n\'a pu être enregistré dit qu\'elle peut revenir', async (t) => {
  // After a first refusal the storage is no longer offered the record before the
  // screen is drawn, only with the file's write: the validation is told all the same.
  for (const apresUnRefus of [false, true]) {
    await t.test(apresUnRefus ? 'le stockage a déjà refusé un enregistrement' : 'le premier enregistrement que le stockage refuse', async () => {
      const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
      mkdirSync(join(dossier, 'relances.json'));
      const r = record(1, 'Atelier Mercier');
      r.devis[0].statut = 'attente';
      r.devis[0].dateEnvoi = '2000-01-01';
      r.derniereBoucle = '2000-01-01';
      r.reglages.arret = 100000; // a follow-up, not a proposal to close
      const { page } = await ouvrir({ dossier, local: r });
      await page.waitForSelector('[data-action="valider"]');
      await remplirStockage(page);
      if (apresUnRefus) {
        // Without even its last record, so that a save of any size is refused.
        await page.evaluate((c) => localStorage.removeItem(c), CLE);
        await remplirStockage(page);
        await page.click('#filtres [data-filtre="tous"]');
        await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
      }
      await page.click('[data-action="valider"]');
      await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent.startsWith(m + ' La'), ECHEC);
      assert.equal(await toast(page), ECHEC + ' La relance envoyée pourra vous être proposée de nouveau.');
      await page.close();
    });
  }
});

test('une fois le record refusé par le stockage, le fichier garde chaque enregistrement, et le stockage le reprend quand il a de la place', async () => {
  const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier') });
  await attendreFichier(dossier, (r) => r.revision === 2);
  await remplirStockage(page);
  for (const [revision, statut] of [[3, 'accepte'], [4, 'attente']]) {
    await repondre(page);
    assert.equal((await attendreFichier(dossier, (r) => r.revision === revision)).devis[0].statut, statut);
    assert.equal((await stocke(page)).revision, 2);
  }
  await attendre(200);
  assert.notEqual(await toast(page), ECHEC);

  // Room again: the next saves reach the storage with the file's writes.
  await page.evaluate(() => {
    for (const cle of Object.keys(localStorage)) if (cle.startsWith('remplissage-')) localStorage.removeItem(cle);
  });
  for (const [revision, filtre] of [[5, 'tous'], [6, 'clos']]) {
    await filtrer(page, filtre);
    assert.equal((await attendreFichier(dossier, (r) => r.revision === revision)).filtre, filtre);
    const repris = await stocke(page);
    assert.deepEqual([repris.revision, repris.filtre], [revision, filtre]);
  }
  await page.close();
});

test("le record plus récent d'une autre fenêtre est pris avant que rien ne soit écrit par-dessus", async (t) => {
  await t.test("l'événement du stockage, dans un simple navigateur", async () => {
    const { page, url } = await ouvrir({ pont: false, local: record(1, 'Atelier Mercier', aujourdhui()) });
    const autre = await nav.contexte.newPage();
    await autre.goto(url);
    await autre.waitForSelector('#liste-devis');
    await autre.click('#liste-devis [data-type="accepte"]');
    await page.waitForSelector('#liste-devis [data-type="attente"]');
    // The first window's next change goes on top of the other's, not over it.
    await filtrer(page, 'clos');
    // Written in the task after the click's frame: read once it is there.
    await page.waitForFunction((c) => JSON.parse(localStorage.getItem(c))?.filtre === 'clos', CLE);
    const s = await stocke(page);
    assert.deepEqual([s.devis[0].statut, s.filtre], ['accepte', 'clos']);
    assert.equal(s.journal.filter((l) => l.texte.includes('accepté')).length, 1);
    await autre.close();
    await page.close();
  });
  await t.test('une révision plus récente dans le fichier', async () => {
    const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier', aujourdhui()) });
    await attendreFichier(dossier, (r) => r.revision === 1);
    // Another process of the tool wrote the file meanwhile.
    writeFileSync(join(dossier, 'relances.json'), JSON.stringify(record(50, 'Menuiserie Roux', aujourdhui()), null, 2));
    await filtrer(page, 'tous');
    await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Menuiserie Roux'));
    const f = lireFichier(dossier);
    assert.equal(f.revision, 50);
    assert.deepEqual(clients(f), ['Menuiserie Roux']);
    assert.deepEqual(clients(await stocke(page)), ['Menuiserie Roux']);
    await page.close();
  });
});

test('sauvegardes automatiques : listées avec leur date et leurs devis, restaurées après la question, une copie faite avant', async () => {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
  mkdirSync(join(dossier, 'sauvegardes'));
  const ancien = record(4, 'Ancien client');
  ancien.devis.push({ ...ancien.devis[0], id: 'u2', client: 'Autre ancien' });
  writeFileSync(join(dossier, 'sauvegardes/relances-2026-12-01-0805.json'), JSON.stringify(ancien, null, 2));
  writeFileSync(join(dossier, 'sauvegardes/relances-2026-11-30-1900.json'), '{abîmé');
  const { page } = await ouvrir({ dossier, fichier: record(6, 'Atelier Mercier', aujourdhui()) });
  const questions = [];
  page.on('dialog', (d) => questions.push(d.message()));
  await page.click('[data-action="menu"]');
  await page.click('[data-m="automatiques"]');
  const lignes = page.locator('[data-copie]');
  await lignes.first().waitFor();
  assert.deepEqual(await lignes.allInnerTexts(), [
    `1 décembre 2026 à 8${N}h${N}05 · 2 devis`,
    `30 novembre 2026 à 19${N}h · illisible`,
  ]);
  await lignes.first().click();
  await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Ancien client'));
  assert.deepEqual(questions, [`Remplacer vos données par la sauvegarde du 1 décembre 2026 à 8${N}h${N}05 ?`]);
  assert.match(await toast(page), /Sauvegarde restaurée.*2 devis/);
  // The record as it was before the restore is one of the copies now.
  const copies = readdirSync(join(dossier, 'sauvegardes'));
  assert.equal(copies.length, 3);
  const [avant] = copies.filter((n) => !['relances-2026-12-01-0805.json', 'relances-2026-11-30-1900.json'].includes(n));
  assert.deepEqual(clients(JSON.parse(readFileSync(join(dossier, 'sauvegardes', avant), 'utf8'))), ['Atelier Mercier']);
  const f = await attendreFichier(dossier, (r) => clients(r)[0] === 'Ancien client');
  assert.ok(f.revision > 6);
  await page.close();
});

test("dans un simple navigateur le menu Fichier n'a pas de sauvegardes automatiques", async () => {
  const { page } = await ouvrir({ pont: false });
  await page.click('[data-action="menu"]');
  assert.deepEqual(await page.locator('.menu-liste [data-m]').evaluateAll((l) => l.map((b) => b.dataset.m)),
    ['importer', 'exporter', 'sauver', 'restaurer', 'exemple', 'effacer', 'aide']);
  await page.close();
});

test("avant que la fenêtre se ferme, la fonction de la page se règle une fois que le fichier a chaque enregistrement", async () => {
  const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier', aujourdhui()) });
  const revision = await page.evaluate(async () => {
    document.querySelector('#filtres [data-filtre="tous"]').click();
    await window.elvAvantFermeture();
    return JSON.parse(localStorage.getItem('elvarin.relances')).revision;
  });
  const f = lireFichier(dossier);
  assert.equal(f.revision, revision);
  assert.equal(f.filtre, 'tous');
  assert.ok(existsSync(join(dossier, 'relances.json')));
  await page.close();
});

test("les enregistrements faits avant que l'écran soit dessiné arrivent au fichier en un seul, le plus récent ; une copie avant un changement contient celui fait juste avant", async () => {
  const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier', aujourdhui()) });
  await page.evaluate(() => {
    const ecrire = window.elvEcrireRegistre;
    window.ecritures = [];
    window.elvEcrireRegistre = (texte, revision) => {
      window.ecritures.push(revision);
      return ecrire(texte, revision);
    };
  });
  // Three saves in one task: nothing is written before the frame, then the newest once.
  const avant = await page.evaluate(() => {
    for (const code of ['tous', 'clos', 'attente']) document.querySelector(`#filtres [data-filtre="${code}"]`).click();
    return [localStorage.getItem('elvarin.relances'), window.ecritures.length];
  });
  assert.deepEqual(avant, [null, 0]);
  const revision = 4;
  const f = await attendreFichier(dossier, (r) => r.revision === revision);
  assert.equal(f.filtre, 'attente');
  assert.deepEqual(await page.evaluate(() => window.ecritures), [revision]);
  assert.equal((await stocke(page)).revision, revision);

  // One more change, then at once "Tout effacer": its copy has that change.
  await page.evaluate(() => {
    document.querySelector('#filtres [data-filtre="rappeler"]').click();
    document.querySelector('[data-action="menu"]').click();
    document.querySelector('[data-m="effacer"]').click();
  });
  await attendreFichier(dossier, (r) => r.devis.length === 0);
  // The newest copy (the day's own copy was made at the first write).
  const copies = readdirSync(join(dossier, 'sauvegardes'))
    .map((n) => JSON.parse(readFileSync(join(dossier, 'sauvegardes', n), 'utf8')))
    .sort((a, b) => b.revision - a.revision);
  assert.equal(copies[0].filtre, 'rappeler');
  assert.equal(copies[0].devis.length, 1);
  await page.close();
});

test('une simulation avec une validation laisse le stockage et le fichier identiques octet pour octet', async () => {
  const r = record(1, 'Atelier Mercier');
  r.devis[0].email = 'atelier@example.com';
  const { page, dossier, erreurs } = await ouvrir({ fichier: r });
  await attendreFichier(dossier, (f) => f.revision === 2);
  const stores = async () => ({
    fichier: readFileSync(join(dossier, 'relances.json'), 'utf8'),
    local: await page.evaluate((c) => localStorage.getItem(c), CLE),
  });
  // A change just before the simulation: the record's, in both stores.
  await filtrer(page, 'tous');
  await attendreFichier(dossier, (f) => f.filtre === 'tous');
  const avant = await stores();
  assert.equal(avant.local, avant.fichier);

  await page.click('[data-action="jour+7"]');
  await page.fill('#liste-valider textarea.message', 'Texte simulé');
  await page.click('#liste-valider [data-action="valider"]');
  await page.waitForFunction(() => document.querySelector('.toast.visible')?.textContent === 'Simulation\u00a0: rien n\'est envoyé.');
  await page.click('[data-action="jour+1"]');
  // The window closing in the middle of it writes nothing of the copy.
  await page.evaluate(() => window.elvAvantFermeture());
  await attendre(300);
  assert.deepEqual(await stores(), avant);

  await page.click('[data-action="jour0"]');
  await page.evaluate(() => window.elvAvantFermeture());
  await attendre(300);
  assert.deepEqual(await stores(), avant);
  assert.deepEqual(erreurs, []);
  await page.close();
});

// What the folder holds beside the record: the names of the files moved aside.
const misDeCote = (dossier) => readdirSync(dossier).filter((n) => /^relances-illisible-\d{4}-\d\d-\d\d-\d{4}(-\d+)?\.json$/.test(n));
const journalTextes = (r) => r.journal.map((l) => l.texte);

test("un fichier de record inutilisable est mis de côté entier avant toute écriture, et l'utilisateur apprend où", async (t) => {
  const quoteListe = record(3, 'Atelier Mercier');
  quoteListe.devis[0].client = ['Atelier Mercier'];
  const illisibles = [
    ['truncated', JSON.stringify(record(3, 'Atelier Mercier')).slice(0, 150)],
    ['random bytes', Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 151 + 7) % 256))],
    ['valid JSON of another shape', '{"clients":[{"nom":"Atelier Mercier"}],"version":3}'],
    ['a quote whose client is a list', JSON.stringify(quoteListe)],
    ['a revision past the safe range', JSON.stringify(record(3, 'Atelier Mercier')).replace('"revision":3', '"revision":9007199254740993')],
  ];
  for (const [nom, texte] of illisibles) {
    await t.test(nom + ', aucune copie utilisable : un démarrage vide, jamais l\'exemple', async () => {
      const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
      // A copy of today exists already, and holds nothing usable.
      mkdirSync(join(dossier, 'sauvegardes'));
      writeFileSync(join(dossier, 'sauvegardes', `relances-${aujourdhui()}-0001.json`), '{abîmé');
      writeFileSync(join(dossier, 'relances.json'), texte);
      const { page, erreurs } = await ouvrir({ dossier });
      const [mis] = misDeCote(dossier);
      assert.ok(mis, 'rien de mis de côté');
      assert.deepEqual(readFileSync(join(dossier, mis)), Buffer.from(texte));
      await page.waitForFunction(() => document.querySelector('.toast.visible')?.textContent.includes('mis de côté'));
      const message = await toast(page);
      assert.ok(message.includes(join(dossier, mis)), message);
      assert.match(message, /Aucune sauvegarde automatique n'est utilisable/);
      // The new file is the empty state's, with the message in its journal.
      const f = await attendreFichier(dossier, (r) => r.derniereBoucle === aujourdhui());
      assert.deepEqual([f.exemple, f.devis.length], [false, 0]);
      assert.ok(journalTextes(f).some((l) => l.includes(mis)));
      assert.deepEqual(erreurs, []);
      await page.close();
    });
  }
  await t.test('la copie utilisable la plus récente est prise, et nommée', async () => {
    const dossier = mkdtempSync(join(tmpdir(), 'tavolin-registre-'));
    mkdirSync(join(dossier, 'sauvegardes'));
    writeFileSync(join(dossier, 'sauvegardes/relances-2026-12-01-0805.json'), JSON.stringify(record(4, 'Ancien client')));
    writeFileSync(join(dossier, 'sauvegardes/relances-2026-12-02-0900.json'), JSON.stringify(record(5, 'Copie récente')));
    writeFileSync(join(dossier, 'sauvegardes/relances-2026-12-03-0900.json'), JSON.stringify(quoteListe));
    const { page, erreurs } = await ouvrir({ dossier, fichier: '{"revision": 9, "devis": [' });
    await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Copie récente'));
    assert.match(await toast(page), new RegExp(`Reprise de la sauvegarde automatique du 2 décembre 2026 à 9${N}h\\.`));
    const f = await attendreFichier(dossier, (r) => r.derniereBoucle === aujourdhui());
    assert.deepEqual(clients(f), ['Copie récente']);
    assert.ok(f.revision > 5);
    assert.equal(misDeCote(dossier).length, 1);
    assert.deepEqual(erreurs, []);
    await page.close();
  });
});

test("le pont ne remplace le fichier que par un objet JSON d'une révision dans les bornes, et un refus n'est jamais silencieux", async () => {
  const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier', aujourdhui()) });
  await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Atelier Mercier'));
  const avant = readFileSync(join(dossier, 'relances.json'), 'utf8');
  const reponses = await page.evaluate(async () => {
    const essais = [['pas du JSON <b>', 1000000], ['[1,2]', 1000001], ['{"revision":2,"devis":[', 1000002], ['{"devis":[]}', 2 ** 53]];
    const r = [];
    for (const [texte, rev] of essais) r.push(await window.elvEcrireRegistre(texte, rev).then((x) => String(x), (e) => 'refusé : ' + e));
    return r;
  });
  assert.ok(reponses.every((r) => r.startsWith('refusé : ')), JSON.stringify(reponses));
  assert.equal(readFileSync(join(dossier, 'relances.json'), 'utf8'), avant);

  // Another program leaves a revision past the safe range: the next save is refused, and said.
  writeFileSync(join(dossier, 'relances.json'), avant.replace('"revision": 1', '"revision": 9007199254740993'));
  await filtrer(page, 'tous');
  await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
  await page.close();
});

test("une écriture refusée du fichier affiche le message d'échec bien que le stockage l'ait prise ; il part dès qu'une écriture réussit", async () => {
  const { page, dossier } = await ouvrir({ fichier: record(1, 'Atelier Mercier', aujourdhui()) });
  await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Atelier Mercier'));
  // A folder where the record file was: the host's write fails, the storage's does not.
  rmSync(join(dossier, 'relances.json'));
  mkdirSync(join(dossier, 'relances.json'));
  await filtrer(page, 'tous');
  await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
  assert.equal((await stocke(page)).filtre, 'tous');
  // The next save tries the file again; once it is written the message goes.
  rmSync(join(dossier, 'relances.json'), { recursive: true });
  await filtrer(page, 'clos');
  assert.equal((await attendreFichier(dossier, (r) => r.filtre === 'clos')).filtre, 'clos');
  await page.waitForFunction(() => !document.querySelector('.toast.visible'));
  await page.close();
});


test("un dossier de données plein ou en lecture seule : chaque écriture refusée le dit bien que le stockage l'ait prise, et l'enregistrement suivant écrit", async (t) => {
  const importer = async (page, client) => {
    await page.evaluate(() => document.querySelector('.toast')?.classList.remove('visible'));
    await page.click('[data-action="menu"]');
    await page.click('[data-m="importer"]');
    await page.fill('#csv-texte', `client;montant;date\n${client};1200;02/10/2026`);
    await page.click('#csv-go');
  };
  const cas = [
    ['a tmpfs of 256 KiB filled to its last byte', 'tmpfs',
      (p) => remplir(join(p.vu, 'remplissage')), (p) => rmSync(join(p.vu, 'remplissage'))],
    ['the folder bind-mounted read-only', 'lecture', () => {},
      (p, dossier) => spawnSync('nsenter', ['-t', String(p.pid), '-m', 'mount', '-o', 'remount,rw,bind', dossier])],
  ];
  for (const [nom, montage, bloquer, liberer] of cas) {
    await t.test(nom, async () => {
      const { page, pont, dossier } = await ouvrir({ montage, fichier: record(1, 'Atelier Mercier', aujourdhui()) });
      await page.waitForFunction(() => document.getElementById('liste-devis').textContent.includes('Atelier Mercier'));
      const avant = readFileSync(join(pont.vu, 'relances.json'), 'utf8');
      bloquer(pont);
      await importer(page, 'Mme Martin');
      // The import's own message first, then the failure, which stays.
      await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
      assert.deepEqual(clients(await stocke(page)), ['Atelier Mercier', 'Mme Martin']);
      assert.equal(readFileSync(join(pont.vu, 'relances.json'), 'utf8'), avant);
      // Refused again: said again.
      await importer(page, 'M. Roux');
      await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent === m, ECHEC);
      assert.equal(readFileSync(join(pont.vu, 'relances.json'), 'utf8'), avant);
      // Room again: the next save writes the whole record, and the message goes.
      liberer(pont, dossier);
      await filtrer(page, 'tous');
      const f = await attendreFichier(pont.vu, (r) => r.filtre === 'tous');
      assert.deepEqual(clients(f), ['Atelier Mercier', 'Mme Martin', 'M. Roux']);
      await page.waitForFunction((m) => document.querySelector('.toast.visible')?.textContent !== m, ECHEC);
      await page.close();
    });
  }
});
