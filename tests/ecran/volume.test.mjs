// Thousands of quotes in the page: the import's limits and its progress, the
// pass line that names ten clients, the journal bounded in storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { preparer, ouvrir, stocke, texte, devis, etatDe, NB, JOUR } from './aide.mjs';

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });

const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const ENTETE = 'numero;client;objet;montant;date_envoi;email;telephone';
// Rows sent on `date`, one cell of `cellule` on the first.
const csv = (n, { date = '12/10/2026', cellule = 'Pose' } = {}) => [ENTETE,
  ...Array.from({ length: n }, (_, i) => `I-${i};Client ${i};${i ? 'Pose' : cellule};1000;${date};c${i}@example.com;`)].join('\n');

async function importer(page, contenu) {
  await page.click('[data-action="menu"]');
  await page.click('[data-m="importer"]');
  await page.evaluate((t) => { document.getElementById('csv-texte').value = t; }, contenu);
}

test('un import au-delà des limites est refusé avec son message, la fenêtre ouverte et rien de changé', async (t) => {
  const p = s.page;
  const cas = [
    ['20,001 rows', csv(20001),
      `Fichier trop long${NB}: 20${NB}000 lignes au plus par import (celui-ci en a 20${NB}001). Découpez-le en plusieurs fichiers. Rien n'a été importé.`],
    ['a cell of 10,001 characters', csv(2, { cellule: 'é'.repeat(10001) }),
      `Ligne 2${NB}: une cellule dépasse 10${NB}000 caractères. Rien n'a été importé.`],
  ];
  for (const [nom, contenu, message] of cas) {
    await t.test(nom, async () => {
      await ouvrir(p, s.hote.url, { etat: etatDe({ devis: [devis('a', 2)] }) });
      const avant = await stocke(p);
      await importer(p, contenu);
      await p.click('#csv-go');
      assert.equal(await toast(p), message);
      assert.equal(await p.locator('#fenetre-zone .fenetre').count(), 1);
      assert.equal(await p.locator('#csv-go').isDisabled(), false);
      assert.deepEqual(await stocke(p), avant);
      assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 1);
    });
  }
});

test('un long import montre sa progression, garde la page réactive et finit avec tout dedans', async () => {
  const p = s.page;
  await ouvrir(p, s.hote.url, { etat: etatDe() });
  // 10,000 rows, a tenth of them due, on a machine made four times slower,
  // so that the import takes well over half a second anywhere.
  const lignes = csv(10000).split('\n').map((l, i) => (i % 10 === 1 ? l.replace('12/10/2026', '02/10/2026') : l));
  await importer(p, lignes.join('\n'));
  const cdp = await p.context().newCDPSession(p);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const suivi = await p.evaluate(() => new Promise((fin) => {
    const vu = { barre: [], battements: 0 };
    const battre = setInterval(() => { vu.battements++; }, 20);
    const zone = document.getElementById('fenetre-zone');
    const obs = new MutationObserver(() => {
      const b = zone.querySelector('.progres');
      if (b && !b.hidden) vu.barre.push([b.value, b.getAttribute('aria-label')]);
      if (!zone.firstElementChild) {
        obs.disconnect();
        clearInterval(battre);
        fin(vu);
      }
    });
    obs.observe(zone, { childList: true, subtree: true, attributes: true });
    vu.bouton = (document.getElementById('csv-go').click(), document.getElementById('csv-go').disabled);
  }));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  await cdp.detach();
  assert.equal(suivi.bouton, true, 'un seul import à la fois');
  assert.ok(suivi.barre.length > 0, "la barre s'est montrée");
  assert.equal(suivi.barre[0][1], 'Import en cours');
  const valeurs = suivi.barre.map(([v]) => v);
  assert.deepEqual(valeurs, [...valeurs].sort((a, b) => a - b));
  assert.ok(suivi.battements >= 5, `la page a continué ses minuteries (${suivi.battements})`);
  assert.equal(await toast(p), '10000 devis importés.');
  const etat = await stocke(p);
  assert.equal(etat.devis.length, 10000);
  assert.equal(etat.aValider.length, 1000);
  assert.equal(await texte(p, '#nb-valider'), '· 1000 en attente de votre accord');
  assert.equal(await p.locator('#liste-valider .brouillon').count(), 20);
  assert.equal(await p.locator('#liste-devis .devis-ligne').count(), 100);
  assert.deepEqual(s.erreurs, []);
});

test('le passage sur 4 580 devis dus nomme dix clients ; le journal garde 500 lignes dans le stockage', async () => {
  const p = s.page;
  const liste = Array.from({ length: 4580 }, (_, i) => devis(`d${i}`, 6, { client: `Client ${i}` }));
  const journal = Array.from({ length: 600 }, (_, i) => ({ jour: JOUR, heure: '08:00', type: 'envoi', texte: `ligne ${i}` }));
  await ouvrir(p, s.hote.url, { etat: etatDe({ devis: liste, journal, derniereBoucle: '' }) });
  await p.waitForFunction(() => JSON.parse(localStorage.getItem('elvarin.relances')).derniereBoucle !== '');
  const etat = await stocke(p);
  assert.equal(etat.journal.length, 500);
  assert.equal(etat.journal[0].texte, 'ligne 101');
  const noms = Array.from({ length: 10 }, (_, i) => `Client ${i}`).join(', ');
  const ligne = `<b>Passage</b>${NB}: 4580 devis vérifiés. 4580 relances préparées (${noms}, … et 4${NB}570 autres).`;
  assert.equal(etat.journal.at(-1).texte, ligne);
  assert.equal(await p.locator('#journal li').first().locator('span').innerHTML(), ligne.replaceAll(NB, '&nbsp;'));
  assert.equal(await p.locator('#journal li').count(), 40);
});
