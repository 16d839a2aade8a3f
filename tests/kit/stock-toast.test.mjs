// Storage, the toast and the demo-mode bypasses, in Chromium against the page
// the real executable serves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { banc } from './banc.mjs';

const b = banc();
const N = '\u00a0';
const PLEIN = `Enregistrement impossible${N}: vos dernières modifications ne sont pas sauvegardées. Exportez une sauvegarde (Fichier).`;

const etatToast = (page) => page.evaluate(() => {
  const zones = document.querySelectorAll('.toast-zone');
  const t = document.querySelector('.toast-zone > .toast');
  return {
    zones: zones.length,
    texte: t?.textContent,
    visible: t?.classList.contains('visible'),
    enfants: t?.children.length,
    role: t?.getAttribute('role'),
    live: t?.getAttribute('aria-live'),
    dernier: document.body.lastElementChild === zones[0],
  };
});

test('stock écrit du JSON compact sous « elvarin. » et le relit', async () => {
  const page = await b.ouvrir();
  const r = await page.evaluate(() => {
    localStorage.clear();
    const ecrit = Elv.stock.ecrire('essai', { a: 1, b: 'é', c: [true, null] });
    const brut = localStorage.getItem('elvarin.essai');
    const lu = Elv.stock.lire('essai', 'defaut');
    localStorage.setItem('elvarin.casse', '{pas du json');
    const casse = Elv.stock.lire('casse', 'defaut');
    const absent = Elv.stock.lire('absent', 'defaut');
    Elv.stock.effacer('essai');
    return { ecrit, brut, lu, casse, absent, apres: localStorage.getItem('elvarin.essai'),
      toast: document.querySelector('.toast-zone') !== null };
  });
  assert.deepEqual(r, {
    ecrit: true, brut: '{"a":1,"b":"é","c":[true,null]}', lu: { a: 1, b: 'é', c: [true, null] },
    casse: 'defaut', absent: 'defaut', apres: null, toast: false,
  });
  await page.close();
});

test('un stockage plein affiche le toast, rend false et garde le dernier record', async () => {
  const page = await b.ouvrir();
  const r = await page.evaluate(() => {
    localStorage.clear();
    Elv.stock.ecrire('relances', { version: 1 });
    // Fill the origin's quota for real, down to single characters.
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
    const ecrit = Elv.stock.ecrire('relances', { version: 2, devis: ['un devis de plus'] });
    const garde = Elv.stock.lire('relances', null);
    localStorage.clear();
    return { ecrit, garde };
  });
  assert.deepEqual(r, { ecrit: false, garde: { version: 1 } });
  const t = await etatToast(page);
  assert.equal(t.texte, PLEIN);
  assert.equal(t.visible, true);
  await page.close();
});

test('un seul élément de toast pour la page ; un nouveau toast remplace le texte et relance le décompte', async () => {
  const page = await b.ouvrirHorloge();
  await page.evaluate(() => Elv.toast('Premier message !'));
  assert.deepEqual(await etatToast(page), {
    zones: 1, texte: `Premier message${N}!`, visible: true, enfants: 0, role: 'status', live: 'polite', dernier: true,
  });
  await page.clock.runFor(1000);
  await page.evaluate(() => Elv.toast('<b>Second</b> : balises en texte'));
  let t = await etatToast(page);
  assert.deepEqual([t.zones, t.texte, t.visible, t.enfants], [1, `<b>Second</b>${N}: balises en texte`, true, 0]);
  // 4200 ms from the second call, not from the first.
  await page.clock.runFor(4199);
  assert.equal((await etatToast(page)).visible, true);
  await page.clock.runFor(1);
  t = await etatToast(page);
  assert.deepEqual([t.zones, t.visible], [1, false]);

  await page.evaluate(() => Elv.toast('Long', 9000));
  await page.clock.runFor(8999);
  assert.equal((await etatToast(page)).visible, true);
  await page.clock.runFor(1);
  assert.equal((await etatToast(page)).visible, false);
  await page.close();
});

test("le toast revient si un dessin du corps l'a retiré", async () => {
  const page = await b.ouvrir();
  await page.evaluate(() => {
    Elv.toast('a');
    document.querySelector('.toast-zone').remove();
    Elv.toast('b');
  });
  const t = await etatToast(page);
  assert.deepEqual([t.zones, t.texte, t.visible, t.dernier], [1, 'b', true, true]);
  await page.close();
});

// Records what the page would open or download, without letting it happen.
const espion = () => {
  window.vus = [];
  document.addEventListener('click', (e) => {
    const a = e.target.closest('a');
    if (!a) return;
    e.preventDefault();
    window.vus.push({
      href: a.getAttribute('href'), target: a.target, rel: a.rel, download: a.hasAttribute('download'),
      attache: a.isConnected,
    });
  }, true);
  const creer = URL.createObjectURL;
  window.objets = 0;
  URL.createObjectURL = (o) => {
    window.objets++;
    return creer(o);
  };
};

test('ouvrirLien clique un lien temporaire, nouvel onglet pour les adresses web seulement', async () => {
  const page = await b.ouvrir();
  await page.evaluate(espion);
  const r = await page.evaluate(() => {
    Elv.ouvrirLien(Elv.liens.mailto('a@b.fr', 'Sujet', 'Corps'));
    Elv.ouvrirLien(Elv.liens.whatsapp('0612345678', 'Bonjour'));
    Elv.ouvrirLien('sms:+33612345678?&body=x');
    return { vus: window.vus, restes: document.querySelectorAll('body > a').length };
  });
  assert.deepEqual(r, {
    vus: [
      { href: 'mailto:a@b.fr?subject=Sujet&body=Corps', target: '', rel: '', download: false, attache: true },
      { href: 'https://wa.me/33612345678?text=Bonjour', target: '_blank', rel: 'noopener', download: false, attache: true },
      { href: 'sms:+33612345678?&body=x', target: '', rel: '', download: false, attache: true },
    ],
    restes: 0,
  });
  await page.close();
});

test("le mode démonstration ne lit ni n'écrit aucun stockage, n'ouvre, ne télécharge et ne montre rien", async () => {
  const normale = await b.ouvrir();
  await normale.evaluate(() => {
    localStorage.clear();
    Elv.stock.ecrire('relances', { version: 1 });
  });
  await normale.close();

  const page = await b.ouvrir('?film');
  await page.evaluate(espion);
  const r = await page.evaluate(() => {
    const lu = Elv.stock.lire('relances', 'defaut');
    const ecrit = Elv.stock.ecrire('relances', { version: 2 });
    Elv.stock.effacer('relances');
    Elv.ouvrirLien('https://exemple.fr/');
    Elv.ouvrirLien('mailto:a@b.fr');
    Elv.telecharger('devis.csv', 'a;b', 'text/csv;charset=utf-8');
    Elv.toast('Rien');
    return {
      lu, ecrit, brut: localStorage.getItem('elvarin.relances'), vus: window.vus.length, objets: window.objets,
      toast: document.querySelector('.toast-zone, .toast') !== null,
    };
  });
  assert.deepEqual(r, { lu: 'defaut', ecrit: true, brut: '{"version":1}', vus: 0, objets: 0, toast: false });
  await page.evaluate(() => localStorage.clear());
  await page.close();
  assert.deepEqual(b.erreurs, []);
});
