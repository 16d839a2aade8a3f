// Keyboard and screen-reader use: axe-core on the screen and in each window at
// a desk and on a phone, the focus trap of windows, where the focus goes after
// each kind of action, and the tab order down a phone's screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { preparer, ouvrir, devis, etatDe, JOUR } from './aide.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });

// The serious and critical findings of axe-core on what the page shows now,
// each as "rule: target".
async function auditer(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')}`));
}

const WINDOWS = [
  ['fiche devis', '[data-action="ajouter"]'],
  ["fiche d'un devis existant", '#liste-devis [data-action="editer"]'],
  ['menu Fichier', '[data-action="menu"]'],
  ['import', async (p) => { await p.click('[data-action="menu"]'); await p.click('[data-m="importer"]'); }],
  ["import avec son aperçu et le choix des colonnes", async (p) => {
    await p.click('[data-action="menu"]');
    await p.click('[data-m="importer"]');
    await p.fill('#csv-texte', 'N° devis;Client;Montant;Date;Note\nD-1;Mme A;100;02/10/2026;x\nD-2;;5;02/10/2026;y');
    await p.waitForSelector('#csv-apercu select[data-colonne]');
  }],
  ['réglages', '#carte-boucle [data-action="reglages"]'],
];

for (const [l, h] of [[1280, 860], [390, 844]]) {
  test(`${l}px : aucun défaut axe-core sérieux ou critique sur l'écran ni dans aucune fenêtre`, async (t) => {
    const p = s.page;
    await p.setViewportSize({ width: l, height: h });
    // Without motion: a message fading in or out, caught half transparent by
    // the check, would fail the contrast of its letters.
    await ouvrir(p, s.hote.url, { reduit: true });
    await t.test("l'écran : un jour simulé, un élément fait, des devis clos", async () => {
      await p.evaluate(() => document.addEventListener('click', (e) => {
        if (e.target.closest('a[href^="mailto:"], a[href^="sms:"], a[href^="https:"]')) e.preventDefault();
      }, true));
      await p.click('#jour-plus-1');
      await p.locator('#liste-valider [data-action="valider"]').first().click();
      await p.click('#filtres [data-filtre="tous"]');
      assert.ok(await p.locator('#liste-valider .fait').count() >= 1);
      assert.ok(await p.locator('#liste-devis [data-type="attente"]').count() >= 1);
      assert.deepEqual(await auditer(p), []);
    });
    for (const [nom, ouvre] of WINDOWS) {
      await t.test(nom, async () => {
        await p.keyboard.press('Escape');
        if (typeof ouvre === 'string') await p.click(ouvre); else await ouvre(p);
        await p.waitForSelector('#fenetre-zone .fenetre');
        assert.deepEqual(await auditer(p), []);
      });
    }
  });
}

// What has the focus, as the selector of the case tables below would name it.
const focus = (page) => page.evaluate(() => {
  const e = document.activeElement;
  if (!e || e === document.body) return 'body';
  const attrs = ['data-action', 'data-id', 'data-type', 'data-canal', 'data-filtre', 'data-m', 'name']
    .filter((a) => e.hasAttribute(a)).map((a) => `[${a}="${e.getAttribute(a)}"]`).join('');
  return e.id && !attrs ? `#${e.id}` : `${e.tagName.toLowerCase()}${attrs}`;
});
const dansFenetre = (page) => page.evaluate(() => !!document.activeElement?.closest('#fenetre-zone .fenetre'));
// Read once the frame that draws a new window has gone: the page behind turns
// inert in the task after it.
const inertes = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(
  Array.from(document.body.children).filter((e) => e.inert).map((e) => e.id || e.className || e.tagName)), 0))));

// Presses a control from the keyboard, as a user who got there by Tab.
async function presser(page, sel) {
  await page.locator(sel).first().focus();
  await page.keyboard.press('Enter');
}

// The index of the focused element among the open window's tab stops, -1 outside it.
const rangDansFenetre = (page) => page.evaluate(() => {
  const f = document.querySelector('#fenetre-zone .fenetre');
  const arrets = Array.from(f.querySelectorAll('button, a[href], input, select, textarea, [tabindex]'))
    // What is not drawn (a hidden button) is no stop of the Tab key.
    .filter((x) => !x.disabled && x.tabIndex >= 0 && x.getClientRects().length > 0);
  return { rang: arrets.indexOf(document.activeElement), n: arrets.length };
});

test("une fenêtre ouverte garde le focus : la page derrière est inerte et Tab tourne à l'intérieur", async (t) => {
  const p = s.page;
  await p.setViewportSize({ width: 1280, height: 860 });
  await ouvrir(p, s.hote.url);
  const cas = [
    ['fiche devis', '[data-action="ajouter"]', null, 'input[name="client"]'],
    ['menu Fichier', '[data-action="menu"]', null, 'button[data-m="importer"]'],
    ['import, qui prend la place du menu', '[data-action="menu"]', '[data-m="importer"]', '#csv-texte'],
    ['réglages', '#carte-boucle [data-action="reglages"]', null, 'textarea[name="signature"]'],
  ];
  for (const [nom, ouvreur, puis, premier] of cas) {
    await t.test(nom, async () => {
      await presser(p, ouvreur);
      if (puis) await presser(p, puis);
      assert.equal(await focus(p), premier);
      // The help's text waits in a template beside the page, inert with it.
      assert.deepEqual((await inertes(p)).sort(), ['aide-texte', 'bandeau', 'entete', 'page', 'pied-public pas-imprimer']);
      // Forwards past the last stop and round again (a date field takes
      // several presses: the same element in a row counts once).
      const { rang: depart, n } = await rangDansFenetre(p);
      const suite = [depart];
      for (let i = 0; i < 3 * n + 6 && suite.length <= n + 1; i++) {
        await p.keyboard.press('Tab');
        const { rang } = await rangDansFenetre(p);
        assert.notEqual(rang, -1, `la tabulation ${i + 1} a quitté la fenêtre`);
        if (rang !== suite.at(-1)) suite.push(rang);
      }
      assert.deepEqual(suite, Array.from({ length: n + 2 }, (_, k) => (depart + k) % n));
      // Backwards from the first stop (the close button): the last one.
      await p.locator('#fenetre-zone .fermer').focus();
      await p.keyboard.press('Shift+Tab');
      assert.deepEqual(await rangDansFenetre(p), { rang: n - 1, n });
      await p.keyboard.press('Escape');
      assert.deepEqual(await inertes(p), []);
      assert.equal(await p.locator(ouvreur).first().evaluate((b) => b === document.activeElement), true, "retour sur le bouton qui l'a ouverte");
    });
  }
  // The page turns inert after the window's first frame: only for a window
  // still open then.
  await t.test('fenêtres ouvertes et fermées avant leur première image', async () => {
    const clics = (suite) => p.evaluate((sels) => {
      for (const sel of sels) document.querySelector(sel).click();
    }, suite);
    await clics(['[data-action="resultats"]', '#fenetre-zone .fermer', '[data-action="ajouter"]', '#fenetre-zone .fermer']);
    assert.deepEqual(await inertes(p), [], 'fermées aussitôt : la page reste utilisable');
    await clics(['[data-action="resultats"]', '#fenetre-zone .fermer', '[data-action="ajouter"]']);
    assert.deepEqual((await inertes(p)).sort(), ['aide-texte', 'bandeau', 'entete', 'page', 'pied-public pas-imprimer']);
    await p.keyboard.press('Escape');
    assert.deepEqual(await inertes(p), []);
  });
});

const relance = (id, devisId, autres = {}) => ({ id, type: 'relance', devisId, n: 1, texte: 'Bonjour', canal: 'email', jour: JOUR, j: 6, ...autres });
// Quotes listed c, a, b, e, d (earliest first); items v-a-1, v-b-1, then the close proposal c-c.
const etatActions = (autres = {}) => etatDe({
  devis: [devis('a', 6), devis('b', 6), devis('c', 22), devis('d', 2), devis('e', 3), ...(autres.plus || [])],
  aValider: [relance('v-a-1', 'a'), relance('v-b-1', 'b'), { id: 'c-c', type: 'classer', devisId: 'c', jour: JOUR, j: 22 }],
  ...autres,
});

// Each kind of action, pressed from the keyboard: where the focus must be after it.
// A step is a control to press; "oui" answers the confirmation it asks.
const CAS = [
  ['une puce de canal : la même puce', {}, ['#v-a-1 [data-canal="whatsapp"]'], '#v-a-1 [data-canal="whatsapp"]'],
  ['une puce de filtre : la même puce', {}, ['#filtres [data-filtre="attente"]'], '#filtres [data-filtre="attente"]'],
  ['une validation : la relance suivante', {}, ['#v-a-1 [data-action="valider"]'], '#v-b-1 [data-canal="email"]'],
  ['« Plus tard » : la relance suivante', {}, ['#v-a-1 [data-action="plus-tard"]'], '#v-b-1 [data-canal="email"]'],
  ['« Plus tard » avant une proposition de classement : son premier bouton', {}, ['#v-b-1 [data-action="plus-tard"]'], '#c-c [data-action="classer"]'],
  ['classer la dernière : le titre', {}, ['#c-c [data-action="classer"]'], '#titre-valider'],
  ['« Garder 7 jours de plus » sur la dernière : le titre', {}, ['#c-c [data-action="plus-tard"]'], '#titre-valider'],
  ['une réponse qui garde la ligne : la ligne suivante', {}, ['#devis-a [data-type="accepte"]'], '#devis-b [data-action="editer"]'],
  ['une réponse qui retire la dernière ligne : le titre', { filtre: 'attente' }, ['#devis-d [data-type="refuse"]'], '#titre-devis'],
  ['« Remettre en attente » : la ligne suivante', { filtre: 'tous', plus: [devis('f', 10, { statut: 'refuse', reponse: { jour: JOUR } })] },
    ['#devis-f [data-type="attente"]'], '#devis-a [data-action="editer"]'],
  ['« +1 jour » : le même bouton', {}, ['#jour-plus-1'], '#jour-plus-1'],
  ["« Revenir à aujourd'hui », alors désactivé : le titre", { decalage: 3, derniereBoucle: '2026-10-15' }, ['#jour-zero'], '#titre-boucle'],
  ["« Revenir à aujourd'hui » après « +1 jour » : le titre", {}, ['#jour-plus-1', '#jour-zero'], '#titre-boucle'],
  ["l'exemple effacé : ce que le bandeau propose alors", null, ['#bandeau [data-action="vider"]', 'oui'], '#bandeau [data-action="reglages"]'],
  ['un devis enregistré depuis sa fiche : son nom de nouveau', {}, ['#devis-a [data-action="editer"]', '#form-devis [type="submit"]'], '#devis-a [data-action="editer"]'],
  ['un devis supprimé depuis sa fiche : la ligne suivante', {}, ['#devis-a [data-action="editer"]', '[data-action="supprimer-devis"]', 'oui'],
    '#devis-b [data-action="editer"]'],
  ['« Tout effacer » depuis le menu : « Fichier »', {}, ['[data-action="menu"]', '[data-m="effacer"]', 'oui'], '[data-action="menu"]'],
  ["réglages enregistrés depuis la carte de la boucle : son « Réglages », pas celui du bandeau", { reglages: { signature: '', r1: 5, r2: 12, arret: 20 } },
    ['#carte-boucle [data-action="reglages"]', '#form-reglages [type="submit"]'], '#carte-boucle [data-action="reglages"]'],
  ["une validation qui ouvre la fiche : la fiche, puis retour sur le bouton", { plus: [devis('g', 6, { email: '' })], aValider: [relance('v-g-1', 'g')] },
    ['#v-g-1 [data-action="valider"]', 'Escape'], '#v-g-1 [data-action="valider"]'],
];

test("après chaque sorte d'action, le focus est sur son contrôle redessiné, ou sur ce qui suit", async (t) => {
  const p = s.page;
  await p.setViewportSize({ width: 1280, height: 860 });
  for (const [nom, etat, etapes, attendu] of CAS) {
    await t.test(nom, async () => {
      await ouvrir(p, s.hote.url, { etat: etat && etatActions(etat) });
      // The messaging application is not opened from a test.
      await p.evaluate(() => document.addEventListener('click', (e) => {
        if (e.target.closest('a[href^="mailto:"]')) e.preventDefault();
      }, true));
      for (const [i, etape] of etapes.entries()) {
        if (etape === 'oui' || etape === 'Escape') continue;
        if (etapes[i + 1] === 'oui') p.once('dialog', (d) => d.accept());
        await presser(p, etape);
        if (etapes[i + 1] === 'Escape') {
          assert.ok(await dansFenetre(p), 'la fenêtre ouverte a le focus');
          await p.keyboard.press('Escape');
        }
      }
      assert.equal(await p.locator(attendu).first().evaluate((e) => e === document.activeElement), true,
        `le focus est sur ${await focus(p)}`);
    });
  }
});

test("à 390px les arrêts de tabulation descendent l'écran, de l'en-tête au pied de page", async () => {
  const p = s.page;
  await p.setViewportSize({ width: 390, height: 844 });
  await ouvrir(p, s.hote.url);
  await p.evaluate(() => document.activeElement?.blur());
  const arrets = [];
  for (let i = 0; i < 200; i++) {
    await p.keyboard.press('Tab');
    const a = await p.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const r = e.getBoundingClientRect();
      return { nom: (e.getAttribute('aria-label') || e.textContent).trim().slice(0, 40), haut: r.top + scrollY, milieu: r.top + r.height / 2 + scrollY };
    });
    if (!a || (arrets.length && a.nom === arrets[0].nom && a.haut === arrets[0].haut)) break;
    arrets.push(a);
  }
  assert.ok(arrets.length > 30, `${arrets.length} arrêts`);
  assert.match(arrets[0].nom, /Elvarin/);
  assert.match(arrets.at(-1).nom, /Version Windows/);
  // Each stop is level with the one before (a row of buttons) or below it.
  for (let i = 1; i < arrets.length; i++) {
    assert.ok(arrets[i].milieu >= arrets[i - 1].haut, `« ${arrets[i].nom} » est au-dessus de « ${arrets[i - 1].nom} »`);
  }
  const nom = (re) => arrets.findIndex((a) => re.test(a.nom));
  assert.ok(nom(/^Accepté,/) < nom(/^\+1 jour/), 'les devis passent avant la carte du passage');
});
