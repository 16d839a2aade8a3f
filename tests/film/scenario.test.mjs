// The demonstration as the driver sees it: the page from the real executable,
// opened at /?film in Chromium, drawn at chosen times through window.film.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';

const NBSP = '\u00a0';
const euros = (n) => `${n.toLocaleString('fr-FR').replace(/\s/g, NBSP)}${NBSP}€`;

let hote;
let navigateur;
let page;
const avertissements = [];

// Counts every way a frame could leave the page: storage writes, link clicks,
// new windows. Installed before the page's own scripts run.
function espionner() {
  const traces = { stockage: 0, liens: [], fenetres: 0 };
  window.__traces = traces;
  for (const nom of ['setItem', 'removeItem', 'clear']) {
    const origine = Storage.prototype[nom];
    Storage.prototype[nom] = function (...args) {
      traces.stockage++;
      return origine.apply(this, args);
    };
  }
  const clic = HTMLElement.prototype.click;
  HTMLElement.prototype.click = function () {
    if (this instanceof HTMLAnchorElement) traces.liens.push(this.href);
    return clic.call(this);
  };
  document.addEventListener('click', (e) => {
    const a = e.target instanceof Element && e.target.closest('a[href]');
    if (a) traces.liens.push(a.href);
  }, true);
  const ouvrir = window.open;
  window.open = function (...args) {
    traces.fenetres++;
    return ouvrir.apply(this, args);
  };
}

before(async () => {
  hote = await demarrerHote();
  navigateur = await lancerNavigateur();
  page = navigateur.contexte.pages()[0] || await navigateur.contexte.newPage();
  page.on('console', (m) => { if (m.type() === 'warning' || m.type() === 'error') avertissements.push(m.text()); });
  page.on('pageerror', (e) => avertissements.push(String(e)));
  await page.addInitScript(espionner);
  await page.goto(`${hote.url}?film`, { timeout: 0 });
  assert.ok(await page.evaluate(() => Boolean(window.film && window.film.seek)), avertissements.join(' ; '));
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
});

after(async () => {
  if (navigateur) await navigateur.fermer();
  if (hote) await hote.arreter();
});

// What one frame shows, read from the screen's zones after a seek.
function cadre(t) {
  return page.evaluate((t) => {
    window.film.seek(t);
    const texte = (sel) => {
      const e = document.querySelector(sel);
      return e ? e.textContent : null;
    };
    return {
      total: texte('#total'),
      sous: texte('#total-sous'),
      repartition: [...document.querySelectorAll('#repartition > div')]
        .map((d) => [...d.children].map((c) => c.textContent)),
      nb: texte('#nb-valider'),
      jour: texte('#aujourdhui'),
      items: [...document.querySelectorAll('#liste-valider > [id]')]
        .map((e) => (e.classList.contains('fait') ? `${e.id} fait` : e.id)),
      vide: texte('#liste-valider .vide .manuscrit'),
      journal: texte('#journal li:first-child > span'),
      html: document.body.innerHTML,
    };
  }, t);
}

const chiffre = (texte) => Number(texte.replace(/[^\d]/g, ''));

test('avant la boucle, de 0 à 0,99 s : même image, aucun élément, 20 770 € en attente', async () => {
  const debut = await cadre(0);
  const fin = await cadre(0.99);
  assert.equal(fin.html, debut.html);
  assert.equal(debut.total, euros(20770));
  assert.deepEqual(debut.items, []);
  assert.equal(debut.vide, "Rien à valider pour l'instant.");
  assert.equal(debut.nb, '');
  assert.match(debut.jour, /^Lundi 12 octobre/);
  assert.equal(await page.evaluate(() => document.getElementById('dernier-passage').textContent),
    'La boucle passe à l\'ouverture, puis chaque matin.');
});

test('à 1 s la boucle est passée : le titre compte 4 éléments, aucun n\'est encore montré', async () => {
  const c = await cadre(1.0);
  assert.deepEqual(c.items, []);
  assert.equal(c.nb, `· 4 en attente de votre accord`);
  assert.match(c.journal, /^Passage\u00a0: 7 devis vérifiés\. 3 relances préparées/);
  assert.equal(c.total, euros(20770));
});

test('les relances apparaissent l\'une après l\'autre, puis la proposition de classement', async () => {
  const cas = [
    [1.29, []],
    [1.3, ['v-d2-2']],
    [1.99, ['v-d2-2']],
    [2.0, ['v-d2-2', 'v-d1-1']],
    [2.7, ['v-d2-2', 'v-d1-1', 'v-d3-1']],
    [3.39, ['v-d2-2', 'v-d1-1', 'v-d3-1']],
    [3.4, ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']],
    [7.9, ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']],
  ];
  for (const [t, attendus] of cas) {
    const c = await cadre(t);
    assert.deepEqual(c.items, attendus, `à ${t} s`);
    assert.equal(c.nb, `· 4 en attente de votre accord`, `à ${t} s`);
  }
});

// The typed part and the invisible whole text of one message, and the card's box.
function message(t, id) {
  return page.evaluate(({ t, id }) => {
    window.film.seek(t);
    const carte = document.getElementById(id);
    if (!carte) return null;
    return {
      tape: carte.querySelector('.message-film .frappe').textContent,
      entier: carte.querySelector('.message-film .fantome').textContent,
      hauteur: carte.getBoundingClientRect().height,
      hauteurMessage: carte.querySelector('.message-film').getBoundingClientRect().height,
    };
  }, { t, id });
}

test('à 1,3 s la première relance se montre sans texte tapé, à sa taille finale', async () => {
  const vide = await message(1.3, 'v-d2-2');
  const plein = await message(5, 'v-d2-2');
  assert.equal(vide.tape, '');
  assert.equal(vide.entier, plein.entier);
  assert.equal(plein.tape, plein.entier);
  assert.ok(vide.entier.length > 200);
  assert.equal(vide.hauteur, plein.hauteur);
  assert.equal(vide.hauteurMessage, plein.hauteurMessage);
});

test('le texte se tape à 150 caractères par seconde et finit entier', async () => {
  const entier = (await message(5, 'v-d2-2')).entier;
  assert.equal((await message(1.5, 'v-d2-2')).tape, entier.slice(0, 30));
  assert.equal((await message(2.3, 'v-d2-2')).tape, entier.slice(0, 150));
  const presque = 1.3 + (entier.length - 1) / 150 + 0.001;
  assert.equal((await message(presque, 'v-d2-2')).tape, entier.slice(0, entier.length - 1));
  assert.equal((await message(1.3 + entier.length / 150 + 0.001, 'v-d2-2')).tape, entier);
  // The second starts at 2.0 s, the third at 2.7 s.
  assert.equal((await message(2.0, 'v-d1-1')).tape, '');
  assert.equal((await message(2.2, 'v-d1-1')).tape.length, 30);
  assert.equal((await message(2.7, 'v-d3-1')).tape, '');
});

test('les trois validations deviennent des lignes faites, avec leur heure', async () => {
  const cas = [
    [8.14, ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4'], '· 4 en attente de votre accord'],
    [8.15, ['v-d2-2 fait', 'v-d1-1', 'v-d3-1', 'c-d4'], '· 3 en attente de votre accord'],
    [10.75, ['v-d2-2 fait', 'v-d1-1 fait', 'v-d3-1', 'c-d4'], '· 2 en attente de votre accord'],
    [13.35, ['v-d2-2 fait', 'v-d1-1 fait', 'v-d3-1 fait', 'c-d4'], '· 1 en attente de votre accord'],
  ];
  for (const [t, items, nb] of cas) {
    const c = await cadre(t);
    assert.deepEqual(c.items, items, `à ${t} s`);
    assert.equal(c.nb, nb, `à ${t} s`);
  }
  const quand = await page.evaluate(() => {
    window.film.seek(14);
    return ['v-d2-2', 'v-d1-1', 'v-d3-1'].map((id) => document.querySelector(`#${id} .quand`).textContent);
  });
  assert.deepEqual(quand, [`9${NBSP}h${NBSP}02`, `9${NBSP}h${NBSP}03`, `9${NBSP}h${NBSP}03`]);
  assert.equal((await cadre(14)).total, euros(20770));
});

test('mardi, la boucle repasse et ne trouve rien ; la proposition de classement reste', async () => {
  const c = await cadre(16.65);
  assert.match(c.jour, /^Mardi 13 octobre/);
  assert.match(c.jour, /\+1\u00a0j/);
  assert.equal(c.journal, `Passage (jour simulé)${NBSP}: 7 devis vérifiés. Rien à relancer aujourd'hui.`);
  assert.deepEqual(c.items, ['c-d4']);
  assert.match((await cadre(16.64)).jour, /^Lundi 12 octobre/);
});

test('le total reste, puis compte jusqu\'au nouveau chiffre après chaque changement', async () => {
  const cas = [
    [21.15, 20770],
    [21.2, 20770],
    [21.25, 20770],
    [21.9, 19530], // halfway through the eased count
    [22.55, 18290],
    [26.1, 18290],
    [26.15, 18290],
    [26.25, 18290],
    [27.55, 12400],
    [39.2, 12400],
    [40.55, 9250],
    [48, 9250],
  ];
  for (const [t, attendu] of cas) {
    assert.equal((await cadre(t)).total, euros(attendu), `à ${t} s`);
  }
  // Between the ends of a count, the figure moves one way only.
  let avant = 20770;
  for (let t = 21.3; t < 22.55; t += 0.1) {
    const n = chiffre((await cadre(t)).total);
    assert.ok(n <= avant && n >= 18290, `à ${t.toFixed(2)} s : ${n}`);
    avant = n;
  }
  assert.ok(avant < 20770);
});

test('mercredi, la nouvelle relance de M. Petit se tape puis part', async () => {
  const c = await cadre(30.65);
  assert.match(c.jour, /^Mercredi 14 octobre/);
  assert.match(c.jour, /\+2\u00a0j/);
  assert.deepEqual(c.items, []);
  assert.equal(c.nb, '· 1 en attente de votre accord');
  assert.match(c.journal, /^Passage \(jour simulé\)\u00a0: 5 devis vérifiés\. 1 relance préparée \(M\. Petit\)\.$/);
  assert.deepEqual((await cadre(30.94)).items, []);
  assert.deepEqual((await cadre(30.95)).items, ['v-d5-1']);
  assert.equal((await message(30.95, 'v-d5-1')).tape, '');
  const m = await message(34, 'v-d5-1');
  assert.equal(m.tape, m.entier);
  assert.deepEqual((await cadre(35.15)).items, ['v-d5-1 fait']);
});

test('revenir de 40 s à 12 s redonne exactement l\'image de 12 s', async () => {
  await cadre(0);
  const direct = await cadre(12);
  await cadre(40);
  const retour = await cadre(12);
  assert.equal(retour.html, direct.html);
  assert.deepEqual(retour.items, ['v-d2-2 fait', 'v-d1-1 fait', 'v-d3-1', 'c-d4']);
  assert.equal(retour.total, euros(20770));
});

test('l\'image finale : mercredi, 9 250 €, le détail et la ventilation', async () => {
  const c = await cadre(48);
  assert.match(c.jour, /^Mercredi 14 octobre/);
  assert.equal(c.total, euros(9250));
  assert.equal(c.sous, '4 devis envoyés sans réponse, dont 3 déjà relancés.');
  assert.deepEqual(c.repartition, [['À rappeler', euros(3150)], ['Acceptés (30 jours)', euros(3520)]]);
  assert.equal((await cadre(42)).html, c.html);
  // Past the end is the end; before the start is the start.
  assert.equal((await cadre(60)).html, c.html);
  assert.equal((await cadre(-5)).html, (await cadre(0)).html);
});

test('le journal et la page reviennent en haut à chaque image', async () => {
  const positions = await page.evaluate(() => {
    window.film.seek(40);
    document.getElementById('journal').scrollTop = 200;
    window.scrollTo(0, 300);
    window.film.seek(41);
    return [window.scrollY, document.getElementById('journal').scrollTop];
  });
  assert.deepEqual(positions, [0, 0]);
});

// Where a target's centre is, just before its gesture.
function centre(t, selecteur) {
  return page.evaluate(({ t, selecteur }) => {
    window.film.seek(t);
    const r = document.querySelector(selecteur).getBoundingClientRect();
    return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
  }, { t, selecteur });
}

const pointeur = (t) => page.evaluate((t) => window.film.pointeur(t), t);

test('le pointeur apparaît au coin, glisse vers chaque bouton, appuie, puis s\'en va', async () => {
  const cibles = [
    [8.0, '[data-action="valider"][data-id="v-d2-2"]', 1.2],
    [10.6, '[data-action="valider"][data-id="v-d1-1"]', 1.0],
    [13.2, '[data-action="valider"][data-id="v-d3-1"]', 1.0],
    [16.5, '#jour-plus-1', 1.4],
    [21.0, '[data-action="rep"][data-type="accepte"][data-id="d1"]', 1.6],
    [26.0, '[data-action="classer"][data-id="c-d4"]', 1.4],
    [30.5, '#jour-plus-1', 1.4],
    [35.0, '[data-action="valider"][data-id="v-d5-1"]', 1.4],
    [39.0, '[data-action="rep"][data-type="rappeler"][data-id="d2"]', 1.4],
  ];
  const points = [{ x: 1180, y: 860 }];
  for (const [t, sel] of cibles) points.push(await centre(t - 0.05, sel));
  await cadre(20);

  assert.equal(await pointeur(0), null);
  assert.equal(await pointeur(6.39), null);
  assert.deepEqual(await pointeur(6.4), { x: 1180, y: 860, appui: false });
  assert.deepEqual(await pointeur(6.8), { x: 1180, y: 860, appui: false });
  for (let i = 0; i < cibles.length; i++) {
    const [t, sel, trajet] = cibles[i];
    const de = points[i];
    const a = points[i + 1];
    // Halfway in time is halfway in space (the easing is symmetric), give or
    // take the rounding of a half pixel.
    const milieu = await pointeur(t - trajet / 2);
    assert.equal(milieu.appui, false);
    assert.ok(Math.abs(milieu.x - (de.x + a.x) / 2) <= 0.5 && Math.abs(milieu.y - (de.y + a.y) / 2) <= 0.5,
      `à mi-chemin de ${sel} : ${JSON.stringify(milieu)}`);
    // It leaves only within its travel time.
    assert.deepEqual(await pointeur(t - trajet - 0.01), { ...de, appui: false }, `avant le départ vers ${sel}`);
    assert.deepEqual(await pointeur(t), { ...a, appui: true }, `sur ${sel}`);
    assert.deepEqual(await pointeur(t + 0.1), { ...a, appui: true }, `appui sur ${sel}`);
    assert.deepEqual(await pointeur(t + 0.25), { ...a, appui: false }, `relâché sur ${sel}`);
  }
  assert.deepEqual(await pointeur(41.49), { ...points.at(-1), appui: false });
  assert.equal(await pointeur(41.5), null);
  assert.equal(await pointeur(48), null);
  // Asking for the pointer leaves the page drawn at the last seek.
  assert.equal((await page.evaluate(() => document.body.innerHTML)), (await cadre(20)).html);
  assert.deepEqual(avertissements.filter((a) => a.includes('cible introuvable')), []);
});

// The clock measures right after a seek; the recording captures the frame once
// the browser has painted it. Both must agree, or the arrow presses beside
// the button: nothing on the page may settle its layout a frame later.
test('pendant chaque appui, la flèche est sur le bouton pressé tel qu\'il est peint', async () => {
  for (const t of [8.1, 10.7, 13.3, 16.6, 21.1, 26.1, 30.6, 35.1, 39.1]) {
    const { p, boite } = await page.evaluate(async (t) => {
      window.film.seek(t);
      await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      const e = document.querySelector('.appuye');
      const r = e && e.getBoundingClientRect();
      return { p: window.film.pointeur(t), boite: r && { g: r.left, h: r.top, d: r.right, b: r.bottom } };
    }, t);
    assert.ok(boite, `à ${t} s, rien n'est pressé`);
    assert.equal(p.appui, true, `à ${t} s`);
    assert.ok(p.x >= boite.g && p.x <= boite.d && p.y >= boite.h && p.y <= boite.b,
      `à ${t} s la flèche (${p.x}, ${p.y}) est hors du bouton pressé ${JSON.stringify(boite)}`);
  }
});

test('"appuye" marque la cible pressée seule, le temps de l\'appui', async () => {
  const appuyes = (t) => page.evaluate((t) => {
    window.film.seek(t);
    return [...document.querySelectorAll('.appuye')].map((e) => e.outerHTML.slice(0, e.outerHTML.indexOf('>') + 1));
  }, t);
  const cas = [
    [7.99, 0, null],
    [8.0, 1, 'data-id="v-d2-2"'],
    [8.14, 1, 'data-id="v-d2-2"'],
    // Validated at 8.15: the button is gone with its item, nothing else is pressed.
    [8.2, 0, null],
    [16.5, 1, 'id="jour-plus-1"'],
    [16.7, 1, 'id="jour-plus-1"'],
    [16.75, 0, null],
    [21.1, 1, 'data-type="accepte"'],
    [26.05, 1, 'data-action="classer"'],
    [39.1, 1, 'data-type="rappeler"'],
    [41.6, 0, null],
  ];
  for (const [t, n, marque] of cas) {
    const e = await appuyes(t);
    assert.equal(e.length, n, `à ${t} s : ${e}`);
    if (marque) assert.ok(e[0].includes(marque), `à ${t} s : ${e[0]}`);
  }
  // A press marks its own target: the first validation button at 8.0 is v-d2-2's,
  // not the first validation button of the list in general.
  assert.match((await appuyes(35.1))[0], /data-id="v-d5-1"/);
});

test('aucune image n\'écrit le stockage, n\'ouvre de lien ni ne montre de message', async () => {
  await page.evaluate(() => {
    const temps = [];
    for (let i = 0; i <= 480; i++) temps.push(i / 10);
    // Each event's own time, and the frame just after it.
    for (const t of [1, 8.15, 10.75, 13.35, 16.65, 21.15, 26.15, 30.65, 35.15, 39.15]) temps.push(t, t + 0.01);
    for (const t of temps) {
      window.film.seek(t);
      window.film.pointeur(t);
    }
  });
  const bilan = await page.evaluate(() => ({
    traces: window.__traces,
    stockage: localStorage.length,
    toast: document.querySelectorAll('.toast-zone, .toast.visible').length,
    url: location.href,
  }));
  assert.deepEqual(bilan.traces, { stockage: 0, liens: [], fenetres: 0 });
  assert.equal(bilan.stockage, 0);
  assert.equal(bilan.toast, 0);
  assert.equal(bilan.url, `${hote.url}?film`);
  assert.equal(navigateur.contexte.pages().length, 1);
  assert.deepEqual(avertissements, []);
});
