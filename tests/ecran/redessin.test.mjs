// An action redraws only what it touched: after each kind of action the
// screen must read exactly as a whole redraw of the same state (the page
// loaded afresh from what was stored), with the long lists shown a page at a
// time and their counts and totals covering everything.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { preparer, ouvrir, stocke, texte, devis, etatDe, moins, NB, JOUR } from './aide.mjs';

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });

// What the screen shows, piece by piece, as markup. Message areas are read by
// their text and height, which their markup does not carry.
const ZONES = ['bandeau', 'total', 'total-sous', 'repartition', 'aujourdhui', 'regles', 'dernier-passage', 'journal',
  'nb-valider', 'liste-valider', 'filtres', 'liste-devis'];
const ecranLu = (page) => page.evaluate((zones) => {
  const r = Object.fromEntries(zones.map((z) => [z, document.getElementById(z).innerHTML]));
  r.messages = Array.from(document.querySelectorAll('textarea.message'), (t) => [t.dataset.id, t.value, t.style.height]);
  r.jourZero = document.getElementById('jour-zero').disabled;
  return r;
}, ZONES);

const relance = (n, jour) => [{ n, jour, heure: '08:00', canal: 'email' }];

// 130 quotes: 120 waiting and due (the pass at opening prepares their items),
// close proposals, a done item of the day, answered and closed ones.
function grand() {
  const liste = [];
  for (let i = 0; i < 120; i++) liste.push(devis(`a${i}`, 6 + (i % 9), { montant: 1000 + i }));
  for (let i = 0; i < 3; i++) liste.push(devis(`c${i}`, 22 + i, { relances: [...relance(1, moins(15)), { ...relance(2, moins(8))[0], n: 2 }] }));
  liste.push(devis('f0', 8, { relances: relance(1, JOUR) }));
  liste.push(devis('r0', 30, { statut: 'refuse', reponse: { jour: moins(2) } }));
  liste.push(devis('k0', 40, { statut: 'accepte', reponse: { jour: moins(10) } }));
  for (let i = 0; i < 4; i++) liste.push(devis(`p${i}`, 2, { statut: i % 2 ? 'rappeler' : 'attente' }));
  return etatDe({
    devis: liste, derniereBoucle: '',
    aValider: [{ id: 'v-f0-1', type: 'relance', devisId: 'f0', n: 1, texte: 'x', canal: 'email', jour: JOUR, j: 8,
      fait: { jour: JOUR, heure: '08:30', action: 'envoi', canal: 'email' } }],
  });
}

// The page as a whole redraw draws the stored state: loaded again, with the
// same number of presses on "Afficher les N suivants".
async function redessine(page, suivants = {}) {
  const stocke1 = await stocke(page);
  await ouvrir(page, s.hote.url, { etat: stocke1, reduit: true });
  for (const [liste, n] of Object.entries(suivants)) {
    for (let i = 0; i < n; i++) await page.click(`[data-action="suivants"][data-liste="${liste}"]`);
  }
  return ecranLu(page);
}

async function ouvreGrand(etat = grand()) {
  await ouvrir(s.page, s.hote.url, { etat, reduit: true });
  // The messaging links go nowhere in the test browser.
  await s.page.evaluate(() => { HTMLAnchorElement.prototype.click = function () {}; });
  s.page.removeAllListeners('dialog');
  s.page.on('dialog', (d) => d.accept());
}

const premier = (liste, action, autres = '') => `#${liste} [data-action="${action}"]${autres}`;

test("chaque sorte d'action laisse l'écran comme le laisserait un dessin entier de son état", async (t) => {
  const p = s.page;
  const cas = [
    ['"Accepté" on a quote that has an open item', premier('liste-devis', 'rep', '[data-type="accepte"]')],
    ['"Refusé"', premier('liste-devis', 'rep', '[data-type="refuse"]')],
    ['"À rappeler"', premier('liste-devis', 'rep', '[data-type="rappeler"]')],
    ['"Remettre en attente"', premier('liste-devis', 'rep', '[data-type="attente"]')],
    ['"Valider et envoyer"', premier('liste-valider', 'valider')],
    ['"Plus tard" on a follow-up', premier('liste-valider', 'plus-tard', ':not(.classer *)')],
    ['"Classer sans suite"', premier('liste-valider', 'classer')],
    ['"Garder 7 jours de plus"', '.classer [data-action="plus-tard"]'],
    ['a channel chip', premier('liste-valider', 'canal', '[data-canal="sms"]')],
  ];
  for (const [nom, cible] of cas) {
    await t.test(nom, async () => {
      await ouvreGrand();
      if (nom.includes('Classer') || nom.includes('Garder')) {
        // The close proposals come after the follow-ups: show them all.
        for (let i = 0; i < 6; i++) await p.click('[data-action="suivants"][data-liste="valider"]');
      }
      const avant = await stocke(p);
      await p.click(cible);
      // "À rappeler" asks for the day first.
      if (nom === '"À rappeler"') await p.click('#form-rappel button[type="submit"]');
      const apres = await stocke(p);
      assert.notDeepEqual(apres, avant, "l'action a changé l'état");
      const lu = await ecranLu(p);
      const attendu = await redessine(p, nom.includes('Classer') || nom.includes('Garder') ? { valider: 6 } : {});
      assert.deepEqual(lu, attendu);
      assert.deepEqual(s.erreurs, []);
    });
  }
  await t.test('sous le filtre « En attente », un devis qui a sa réponse part et la ligne suivante entre', async () => {
    await ouvreGrand({ ...grand(), filtre: 'attente' });
    const premiers = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id));
    await p.click(premier('liste-devis', 'rep', '[data-type="refuse"]'));
    const ensuite = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id));
    assert.deepEqual(ensuite.slice(0, 99), premiers.slice(1));
    assert.equal(ensuite.length, 100);
    // A line between rows, none above the one that is now first.
    const bords = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => getComputedStyle(e).borderTopWidth));
    assert.deepEqual(bords, ['0px', ...Array(99).fill('1px')]);
    assert.deepEqual(await ecranLu(p), await redessine(p));
  });
});

// The pieces an action takes out of each list and puts in, by id ('' for the
// button "Afficher les N suivants", made again each time), and how many it took
// out only to put them back: a piece moved is styled and laid out again.
const suivreListes = (page) => page.evaluate(() => {
  window.mouvements = {};
  for (const id of ['liste-valider', 'liste-devis']) {
    const m = { sortis: [], entres: [] };
    window.mouvements[id] = m;
    new MutationObserver((l) => {
      for (const r of l) {
        m.sortis.push(...r.removedNodes);
        m.entres.push(...r.addedNodes);
      }
    }).observe(document.getElementById(id), { childList: true });
  }
});
const mouvements = (page) => page.evaluate(() => Object.fromEntries(Object.entries(window.mouvements).map(([id, m]) => [id, {
  sortis: m.sortis.map((n) => n.id), entres: m.entres.map((n) => n.id), deplaces: m.sortis.filter((n) => m.entres.includes(n)).length,
}])));

test('une action retire et pose seulement les morceaux qui partent, arrivent ou changent ; les autres restent où ils sont', async (t) => {
  const p = s.page;
  await t.test('« Plus tard » sur la première relance : sa carte part, la 21e entre, la ligne de son devis est redessinée', async () => {
    await ouvreGrand();
    const ouverts = (await stocke(p)).aValider.filter((v) => !v.fait);
    await suivreListes(p);
    await p.click(premier('liste-valider', 'plus-tard'));
    assert.deepEqual(await mouvements(p), {
      'liste-valider': { sortis: [ouverts[0].id, ''], entres: [ouverts[20].id, ''], deplaces: 0 },
      'liste-devis': { sortis: [`devis-${ouverts[0].devisId}`, ''], entres: [`devis-${ouverts[0].devisId}`, ''], deplaces: 0 },
    });
    assert.deepEqual(await ecranLu(p), await redessine(p));
  });
  await t.test('« Refusé » sous le filtre « En attente » : la ligne part et la 101e entre', async () => {
    await ouvreGrand({ ...grand(), filtre: 'attente' });
    const lignes = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id));
    await suivreListes(p);
    await p.click(premier('liste-devis', 'rep', '[data-type="refuse"]'));
    const apres = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id));
    const m = await mouvements(p);
    assert.deepEqual(m['liste-devis'], { sortis: [lignes[0], ''], entres: [apres[99], ''], deplaces: 0 });
    assert.equal(m['liste-valider'].deplaces, 0);
    assert.deepEqual(await ecranLu(p), await redessine(p));
  });
  await t.test('le journal : la ligne de l\'action entre en tête, la plus ancienne montrée part, les autres restent', async () => {
    // More lines than the journal shows, two of them alike: each is kept as itself.
    const journal = Array.from({ length: 45 }, (_, i) => ({ jour: moins(3), heure: '09:00', type: 'boucle', texte: `Ligne ${i % 44}` }));
    await ouvreGrand({ ...grand(), journal, derniereBoucle: JOUR });
    const lignes = () => p.locator('#journal > li').evaluateAll((l) => {
      window.vues ??= new Map();
      return l.map((e) => {
        if (!window.vues.has(e)) window.vues.set(e, window.vues.size);
        return [window.vues.get(e), e.textContent];
      });
    });
    const avant = await lignes();
    assert.equal(avant.length, 40);
    await p.click(premier('liste-devis', 'rep', '[data-type="accepte"]'));
    const apres = await lignes();
    assert.equal(apres.length, 40);
    assert.match(apres[0][1], /:\saccepté\./);
    assert.equal(apres[0][0], 40, 'un élément nouveau');
    assert.deepEqual(apres.slice(1), avant.slice(0, 39), 'les autres sont les mêmes éléments, dans le même ordre');
    assert.deepEqual(await ecranLu(p), await redessine(p));
  });
  assert.deepEqual(s.erreurs, []);
});

test('les listes montrent 20 éléments ouverts et 100 devis, puis « Afficher les N suivants » ; les comptes couvrent tout', async () => {
  const p = s.page;
  await ouvreGrand();
  const etat = await stocke(p);
  const ouverts = etat.aValider.filter((v) => !v.fait).length;
  assert.equal(ouverts, 123);
  assert.equal(await texte(p, '#nb-valider'), `· ${ouverts} en attente de votre accord`);
  // The done item of the day stays, in its stored place, beside 20 open ones.
  assert.equal(await p.locator('#liste-valider .fait').count(), 1);
  assert.equal(await p.locator('#liste-valider .brouillon').count(), 20);
  const bouton = p.locator('#liste-valider > button.suivants');
  assert.equal(await bouton.textContent(), 'Afficher les 20 suivants');
  assert.equal(await p.locator('#liste-valider > :last-child').evaluate((e) => e.matches('button.suivants')), true);
  // The total and its sub-line count every waiting quote, shown or not.
  const attente = etat.devis.filter((d) => d.statut === 'attente');
  const total = attente.reduce((n, d) => n + d.montant, 0);
  assert.equal(await texte(p, '#total'), `${total.toLocaleString('fr-FR').replace(/\s/g, NB)}${NB}€`);
  assert.equal(await texte(p, '#total-sous'), `${attente.length} devis envoyés sans réponse, dont 4 déjà relancés.`);

  // Each press adds the next 20, the last press the rest, and the focus stays on the button.
  for (let i = 0; i < 5; i++) await bouton.click();
  assert.equal(await p.locator('#liste-valider .brouillon').count(), 120);
  assert.equal(await bouton.textContent(), 'Afficher les 3 suivants');
  assert.equal(await p.evaluate(() => document.activeElement.dataset.action), 'suivants');
  await bouton.click();
  assert.equal(await p.locator('#liste-valider .brouillon').count(), 123);
  assert.equal(await bouton.count(), 0);
  // The ids on screen follow the stored order.
  const ids = await p.locator('#liste-valider > [id]').evaluateAll((l) => l.map((e) => e.id));
  assert.deepEqual(ids, etat.aValider.map((v) => v.id));

  // The quote list: 100 rows of the filter "En cours" (129 quotes), then the rest.
  assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 100);
  const suite = p.locator('#liste-devis > button.suivants');
  assert.equal(await suite.textContent(), 'Afficher les 29 suivants');
  await suite.click();
  assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 129);
  assert.equal(await suite.count(), 0);
  // A new filter starts again from its first 100.
  await p.click('#filtres [data-filtre="tous"]');
  assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 100);
  assert.equal(await suite.textContent(), 'Afficher les 30 suivants');
  await p.click('#filtres [data-filtre="rappeler"]');
  assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 2);
  assert.equal(await suite.count(), 0);
  assert.deepEqual(s.erreurs, []);
});

test("un élément ouvert de plus qu'une page : « Afficher le suivant » ; en valider un fait entrer le suivant", async () => {
  const p = s.page;
  const liste = Array.from({ length: 21 }, (_, i) => devis(`a${i}`, 6 + i));
  await ouvreGrand(etatDe({ devis: liste, derniereBoucle: '' }));
  assert.equal(await texte(p, '#liste-valider > button.suivants'), 'Afficher le suivant');
  await p.click(premier('liste-valider', 'plus-tard'));
  assert.equal(await p.locator('#liste-valider .brouillon').count(), 20);
  assert.equal(await p.locator('#liste-valider > button.suivants').count(), 0);
  assert.deepEqual(await ecranLu(p), await redessine(p));
});

test('un contrôle redessiné garde le focus du clavier', async (t) => {
  const p = s.page;
  await t.test('une puce de canal pressée au clavier', async () => {
    await ouvreGrand();
    const puce = p.locator(premier('liste-valider', 'canal', '[data-canal="whatsapp"]')).first();
    const id = await puce.getAttribute('data-id');
    await puce.focus();
    await p.keyboard.press('Enter');
    assert.deepEqual(await p.evaluate(() => [document.activeElement.dataset.action, document.activeElement.dataset.id,
      document.activeElement.dataset.canal, document.activeElement.getAttribute('aria-pressed')]), ['canal', id, 'whatsapp', 'true']);
  });
  await t.test('une puce de filtre', async () => {
    await p.locator('#filtres [data-filtre="clos"]').focus();
    await p.keyboard.press('Enter');
    assert.deepEqual(await p.evaluate(() => [document.activeElement.dataset.filtre, document.activeElement.getAttribute('aria-pressed')]),
      ['clos', 'true']);
  });
  await t.test("« Remettre en attente » redevient les réponses d'un devis en attente ; sa ligne reste", async () => {
    const b = p.locator('#liste-devis [data-type="attente"]').first();
    const id = await b.getAttribute('data-id');
    await b.focus();
    await p.keyboard.press('Enter');
    assert.equal(await p.locator(`#devis-${id} [data-type="accepte"]`).count(), 0, 'le filtre « Clos » ne le montre plus');
    assert.deepEqual(await ecranLu(p), await redessine(p));
  });
});
