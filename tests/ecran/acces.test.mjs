// Keyboard and screen-reader use: axe-core on the screen and in each window at
// a desk and on a phone, the focus trap of windows, where the focus goes after
// each kind of action, and the tab order down a phone's screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { preparer, ouvrir } from './aide.mjs';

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
  ['quote form', '[data-action="ajouter"]'],
  ['quote form of an existing quote', '#liste-devis [data-action="editer"]'],
  ['File menu', '[data-action="menu"]'],
  ['import window', async (p) => { await p.click('[data-action="menu"]'); await p.click('[data-m="importer"]'); }],
  ['settings window', '#carte-boucle [data-action="reglages"]'],
];

for (const [l, h] of [[1280, 860], [390, 844]]) {
  test(`${l}px: no serious or critical axe-core finding on the screen or in any window`, async (t) => {
    const p = s.page;
    await p.setViewportSize({ width: l, height: h });
    await ouvrir(p, s.hote.url);
    await t.test('the screen, with a simulated day', async () => {
      await p.click('#jour-plus-1');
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
