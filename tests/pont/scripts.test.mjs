// The page side of the bridge, as the host installs it: the real stub and
// link-interception scripts run in Chromium at the start of every document, and
// every message they post goes through the real host bridge (tavolin-pont-ligne),
// whose reply script is then run in the page, after the page's event is over.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { createInterface } from 'node:readline';
import { dirname, join } from 'node:path';
import { EXECUTABLE } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { donnerReponse } from '../outils/pont.mjs';

const PAGE = `<!doctype html><meta charset="utf-8"><title>essai</title>
<body>
<a id="mailto" href="mailto:a@exemple.fr?subject=Devis%20D-12&body=%C3%A9t%C3%A9">e-mail</a>
<a id="sms" href="sms:+33600000000?body=Bonjour">sms</a>
<a id="wa" href="https://wa.me/33600000000?text=Bonjour">click-to-chat</a>
<a href="https://exemple.org/"><span id="dedans">dans un lien</span></a>
<a id="majuscules" href="MAILTO:b@exemple.fr">majuscules</a>
<a id="relatif-protocole" href="//exemple.org/a b">protocole relatif</a>
<a id="data" href="data:text/plain,coucou">data</a>
<a id="telechargement" href="https://exemple.org/f.csv" download="f.csv">téléchargement</a>
<a id="meme-origine" href="/?film">film</a>
<a id="relatif" href="autre">relatif</a>
<a id="javascript" href="javascript:void 0">javascript</a>
<a id="sans-href">sans adresse</a>
<a id="invalide" href="http://[">invalide</a>
<a id="blob">blob</a>
<button id="bouton">bouton</button>
<script>
  document.getElementById('blob').href = URL.createObjectURL(new Blob(['x']));
  window.vus = [];
  // The page's own handler: it must still see every click, and keeps the test
  // on this document whatever the interception left to the browser.
  document.addEventListener('click', (e) => {
    window.vus.push({ id: e.target.id, empeche: e.defaultPrevented });
    e.preventDefault();
  });
</script>`;

let serveur;
let origine;
let pont;
let navigateur;
let page;
const messages = [];

// The host side on a pipe: one page message in, one reply line out, in order.
function demarrerPont() {
  const enfant = spawn(join(dirname(EXECUTABLE), 'tavolin-pont-ligne'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lignes = createInterface({ input: enfant.stdout })[Symbol.asyncIterator]();
  let suite = Promise.resolve();
  return {
    scripts: lignes.next().then((l) => JSON.parse(l.value)),
    traiter(message) {
      const r = suite.then(async () => {
        enfant.stdin.write(JSON.stringify(message) + '\n');
        return JSON.parse((await lignes.next()).value);
      });
      suite = r;
      return r;
    },
    fermer() { enfant.stdin.end(); },
  };
}

before(async () => {
  serveur = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(PAGE);
  });
  await new Promise((r) => serveur.listen(0, '127.0.0.1', r));
  origine = `http://127.0.0.1:${serveur.address().port}`;

  pont = demarrerPont();
  const { stub, interception } = await pont.scripts;
  navigateur = await lancerNavigateur();
  const { contexte } = navigateur;
  await contexte.exposeFunction('versHote', (texte) => {
    let message = null;
    try { message = JSON.parse(texte); } catch {}
    const recu = { texte, message };
    messages.push(recu);
    // The reply runs once the page's call has returned, as the host's loop does.
    pont.traiter(texte).then((r) => {
      recu.recus = r.recus;
      return donnerReponse(page, r);
    }).catch(() => {});
  });
  // In the window the shim posts to the web view; here it goes to the pipe.
  await contexte.addInitScript({ content: 'window.external={invoke:s=>window.versHote(s)}' });
  await contexte.addInitScript({ content: stub });
  await contexte.addInitScript({ content: interception });
  page = contexte.pages()[0] || (await contexte.newPage());
});

after(async () => {
  await navigateur?.fermer();
  pont?.fermer();
  serveur?.close();
});

beforeEach(async () => {
  await page.goto(origine + '/');
  messages.length = 0;
});

// Waits until the bridge has answered every message posted so far.
async function calme() {
  for (let i = 0; i < 200 && messages.some((m) => !m.recus); i++) await new Promise((r) => setTimeout(r, 10));
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
}

const ouverts = () => messages.flatMap((m) => m.recus || []);

test('un clic sur un lien vers une autre origine passe par elvOuvrir, sans naviguer', async (t) => {
  const cas = [
    ['mailto', 'mailto:a@exemple.fr?subject=Devis%20D-12&body=%C3%A9t%C3%A9'],
    ['sms', 'sms:+33600000000?body=Bonjour'],
    ['wa', 'https://wa.me/33600000000?text=Bonjour'],
    ['dedans', 'https://exemple.org/'],
    ['majuscules', 'mailto:b@exemple.fr'],
    ['relatif-protocole', 'http://exemple.org/a%20b'],
    ['data', 'data:text/plain,coucou'],
  ];
  for (const [id, attendu] of cas) {
    await t.test(id, async () => {
      messages.length = 0;
      await page.evaluate(() => { window.vus = []; });
      await page.click('#' + id);
      await calme();
      assert.deepEqual(ouverts(), [attendu]);
      assert.equal(messages[0].message.method, 'elvOuvrir');
      // The page's own handler still ran, after the default action was cancelled.
      assert.deepEqual(await page.evaluate(() => window.vus), [{ id, empeche: true }]);
      assert.equal(page.url(), origine + '/');
    });
  }
});

test('les liens de la page, les téléchargements, blob: et javascript: restent au navigateur', async (t) => {
  for (const id of ['telechargement', 'meme-origine', 'relatif', 'javascript', 'sans-href', 'invalide', 'blob', 'bouton']) {
    await t.test(id, async () => {
      await page.evaluate(() => { window.vus = []; });
      await page.click('#' + id);
      await calme();
      assert.deepEqual(messages, []);
      assert.deepEqual(await page.evaluate(() => window.vus), [{ id, empeche: false }]);
    });
  }
});

test('un clic fait par script et un clic sans élément cible sont traités comme il faut', async () => {
  // The page's link opener appends a temporary link, clicks it and removes it.
  await page.evaluate(() => {
    for (const [href, cible] of [['mailto:c@exemple.fr?body=Relance', ''], ['https://wa.me/3361?text=x', '_blank']]) {
      const a = document.createElement('a');
      a.href = href;
      if (cible) { a.target = cible; a.rel = 'noopener'; }
      document.body.append(a);
      a.click();
      a.remove();
    }
    document.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    window.dispatchEvent(new MouseEvent('click'));
  });
  await calme();
  assert.deepEqual(ouverts(), ['mailto:c@exemple.fr?body=Relance', 'https://wa.me/3361?text=x']);
  assert.equal(navigateur.contexte.pages().length, 1);
});

test('window.open passe toute adresse à elvOuvrir, rend null et n\'ouvre aucune fenêtre', async () => {
  const resultats = await page.evaluate(() => [
    window.open('https://exemple.org/page'),
    window.open(),
    window.open(''),
    window.open('/?film'),
    window.open('mailto:d@exemple.fr', '_blank'),
  ]);
  await calme();
  assert.deepEqual(resultats, [null, null, null, null, null]);
  assert.deepEqual(ouverts(), ['https://exemple.org/page', origine + '/?film', 'mailto:d@exemple.fr']);
  assert.equal(navigateur.contexte.pages().length, 1);
  const erreur = await page.evaluate(() => {
    try { window.open('http://['); return null; } catch (e) { return e.name; }
  });
  assert.equal(erreur, 'TypeError');
});

test('elvOuvrir vérifie ses arguments côté hôte et se règle par la réponse du pont', async () => {
  const issues = await page.evaluate(() => Promise.all(
    [[], ['https://a.fr', 'https://b.fr'], [42], [true], [null], ['tel:0600000000']].map((args) =>
      window.elvOuvrir(...args).then((v) => ({ resolu: v }), (e) => ({ rejete: String(e) })))));
  assert.deepEqual(issues, [
    { rejete: 'function arguments mismatch' },
    { rejete: 'function arguments mismatch' },
    { rejete: '[json.exception.type_error.302] type must be string, but is number' },
    { rejete: '[json.exception.type_error.302] type must be string, but is boolean' },
    { resolu: null },
    { resolu: null },
  ]);
  assert.deepEqual(ouverts(), ['', 'tel:0600000000']);
  assert.deepEqual(messages[0].message, { id: 1, method: 'elvOuvrir', params: [] });
  assert.deepEqual(messages[4].message, { id: 5, method: 'elvOuvrir', params: [null] });
});

test('trois appels portent les numéros 1, 2, 3, se règlent dans cet ordre, et la numérotation repart après un rechargement', async () => {
  const ordre = await page.evaluate(() => {
    const vus = [];
    return Promise.all(['https://a.fr/1', 'https://a.fr/2', 'https://a.fr/3'].map((u, i) =>
      window.elvOuvrir(u).then(() => vus.push(i + 1)))).then(() => ({
      vus,
      restants: Object.keys(window._rpc).filter((k) => window._rpc[k] !== undefined && k !== 'nextSeq'),
      suivant: window._rpc.nextSeq,
    }));
  });
  assert.deepEqual(ordre, { vus: [1, 2, 3], restants: [], suivant: 4 });
  assert.deepEqual(messages.map((m) => m.message.id), [1, 2, 3]);

  await page.reload();
  messages.length = 0;
  await page.evaluate(() => window.elvOuvrir('https://a.fr/4'));
  assert.deepEqual(messages.map((m) => m.message.id), [1]);
});

test('un message que le pont ne sait pas lire reste sans réponse', async () => {
  const etat = await page.evaluate(async () => {
    window.external.invoke('pas du json');
    window.external.invoke(JSON.stringify({ id: 1, method: 'elvOuvrir' }));
    const p = window.elvOuvrir('https://a.fr');
    await p;
    return Object.keys(window._rpc);
  });
  await calme();
  assert.deepEqual(messages.map((m) => m.recus), [[], [], ['https://a.fr']]);
  assert.deepEqual(etat.sort(), ['1', 'nextSeq']);
});

// A long text is not escaped into the envelope again: it follows it, as it is,
// and reaches the host whole, quotes, line breaks and accents included.
test('un long texte suit l\'enveloppe tel quel et arrive entier', async () => {
  const long = ('https://a.fr/?q="é"\n\\' + 'x'.repeat(5000));
  await page.evaluate((t) => window.elvOuvrir(t), long);
  await page.evaluate(() => window.elvOuvrir('https://a.fr/court'));
  await calme();
  assert.deepEqual(ouverts(), [long, 'https://a.fr/court']);
  const [premier, second] = messages.map((m) => m.texte);
  assert.equal(premier, JSON.stringify({ id: 1, method: 'elvOuvrir', params: [null], suite: 0 }) + '\n' + long);
  assert.equal(second, JSON.stringify({ id: 2, method: 'elvOuvrir', params: ['https://a.fr/court'] }));
});
