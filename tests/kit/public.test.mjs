// The public-version layer: its three replacements in every mode, and what it
// does for a page served over http (nothing visible with the host's 404 for
// "sw.js"; a real worker on a test server for the new-version notice).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { banc } from './banc.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { serveurEssai } from './serveur-essai.mjs';

const b = banc();
const N = '\u00a0';
const NOUVELLE = `Nouvelle version de l'outil installée${N}: rechargez la page pour l'utiliser.`;
const INSTALLEE = `Appli installée${N}: elle s'ouvre depuis l'écran d'accueil ou la liste des applications.`;

// Runs before the page's scripts: records the layer's listeners and registrations.
function instrumenter() {
  window.suivi = { ecoutes: [], enregistrements: [], issues: [] };
  const ajouter = EventTarget.prototype.addEventListener;
  const suivis = ['beforeinstallprompt', 'appinstalled', 'controllerchange'];
  EventTarget.prototype.addEventListener = function ecouter(type, ...reste) {
    if (suivis.includes(type)) window.suivi.ecoutes.push(type);
    return ajouter.call(this, type, ...reste);
  };
  if (navigator.serviceWorker) {
    const conteneur = navigator.serviceWorker;
    const enregistrer = conteneur.register.bind(conteneur);
    conteneur.register = (adresse, ...reste) => {
      window.suivi.enregistrements.push(adresse);
      const promesse = enregistrer(adresse, ...reste);
      promesse.then(() => window.suivi.issues.push('inscrit'), (e) => window.suivi.issues.push(e.name));
      return promesse;
    };
  }
}

const remplacements = (page) => page.evaluate(async () => {
  localStorage.setItem('elvarin.moteur', '"agent"');
  const conteneur = document.createElement('div');
  Elv.moteur.installer(conteneur);
  const etat = await Elv.etatServeur();
  const refus = await Elv.agent('appel', { a: 1 }).then(() => 'accepté', (e) => e.message);
  localStorage.removeItem('elvarin.moteur');
  return { valeur: Elv.moteur.valeur(), vide: conteneur.childNodes.length === 0, etat, refus };
});

const REMPLACES = {
  valeur: 'local', vide: true, etat: { agent: false, telephonie: false, hors_ligne: true },
  refus: "pas d'agent dans la version publique",
};

// The document exactly as the host serves it.
const pageServie = async () => (await fetch(b.hote.url)).text();

const ouvrirInstrumentee = (suite) => b.ouvrir(suite, (p) => p.addInitScript(instrumenter));

test("servi par l'hôte : remplacements, écouteurs, et le 404 de sw.js ne montre rien", async () => {
  assert.equal((await fetch(new URL('sw.js', b.hote.url))).status, 404);
  const page = await ouvrirInstrumentee('');
  // The layer's registration is refused, and swallowed.
  await page.waitForFunction(() => window.suivi.issues.length > 0);
  assert.deepEqual(await remplacements(page), REMPLACES);
  const r = await page.evaluate(async () => ({
    suivi: window.suivi,
    inscrits: (await navigator.serviceWorker.getRegistrations()).length,
    controleur: navigator.serviceWorker.controller,
    toast: document.querySelector('.toast-zone') !== null,
  }));
  assert.deepEqual(r, {
    suivi: {
      ecoutes: ['beforeinstallprompt', 'appinstalled', 'controllerchange'], enregistrements: ['sw.js'],
      issues: ['TypeError'],
    },
    inscrits: 0, controleur: null, toast: false,
  });
  assert.deepEqual(b.erreurs, []);
  await page.close();
});

test("en mode démonstration et depuis un fichier : les remplacements et rien d'autre", async () => {
  const demo = await ouvrirInstrumentee('?film');
  assert.deepEqual(await remplacements(demo), REMPLACES);
  await demo.evaluate(() => new Promise((ok) => (document.readyState === 'complete' ? ok() : addEventListener('load', ok))));
  assert.deepEqual(await demo.evaluate(() => window.suivi), { ecoutes: [], enregistrements: [], issues: [] });
  await demo.close();

  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-fichier-'));
  const chemin = join(dossier, 'index.html');
  writeFileSync(chemin, await pageServie());
  const page = await b.navigateur.contexte.newPage();
  await page.addInitScript(instrumenter);
  await page.goto(pathToFileURL(chemin).href);
  assert.equal(await page.evaluate(() => Elv.agent().catch((e) => e.message)), "pas d'agent dans la version publique");
  assert.deepEqual(await page.evaluate(async () => ({
    valeur: Elv.moteur.valeur(), etat: await Elv.etatServeur(), suivi: window.suivi,
  })), { valeur: 'local', etat: REMPLACES.etat, suivi: { ecoutes: [], enregistrements: [], issues: [] } });
  await page.close();
  rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
});

const travailleur = (version) => `// version ${version}
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));
`;

const toast = (page) => page.evaluate(() => {
  const t = document.querySelector('.toast-zone .toast');
  return t ? { texte: t.textContent, visible: t.classList.contains('visible') } : null;
});

test('un vrai service worker : une première prise en main est silencieuse, chaque nouvelle version est annoncée pendant 9000 ms', async () => {
  const serveur = await serveurEssai(await pageServie());
  serveur.travailleur = travailleur(1);
  // A Chromium of its own: the worker and the fake clock stay in it.
  const navigateur = await lancerNavigateur();
  try {
    // First visit: no worker controls the page, its arrival says nothing.
    const page = await navigateur.contexte.newPage();
    await page.goto(serveur.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    assert.equal(await toast(page), null);
    // The next take-over is a new version.
    serveur.travailleur = travailleur(2);
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForFunction(() => document.querySelector('.toast.visible') !== null);
    assert.deepEqual(await toast(page), { texte: NOUVELLE, visible: true });
    await page.close();

    // A page already controlled at load announces its first take-over; the
    // notice stays 9000 ms.
    const suivante = await navigateur.contexte.newPage();
    await suivante.clock.install({ time: new Date('2026-10-12T08:00:00') });
    await suivante.goto(serveur.url);
    assert.equal(await suivante.evaluate(() => navigator.serviceWorker.controller !== null), true);
    await suivante.clock.pauseAt(new Date('2026-10-12T08:00:10'));
    serveur.travailleur = travailleur(3);
    await suivante.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await suivante.waitForFunction(() => document.querySelector('.toast.visible') !== null);
    assert.deepEqual(await toast(suivante), { texte: NOUVELLE, visible: true });
    await suivante.clock.runFor(8999);
    assert.equal((await toast(suivante)).visible, true);
    await suivante.clock.runFor(1);
    assert.equal((await toast(suivante)).visible, false);
  } finally {
    await navigateur.fermer();
    await serveur.fermer();
  }
});

// The host's markup has neither element: a served copy carries them here.
const AJOUTS = '<button id="installer-appli" hidden>Installer</button><div id="aide-iphone" hidden>Aide</div>';
const avecAjouts = async () => (await pageServie()).replace('<body>', `<body>${AJOUTS}`);

test("l'offre d'installation est gardée, proposée une fois sur le bouton, et l'installation est annoncée", async () => {
  const serveur = await serveurEssai(await avecAjouts());
  try {
    const page = await b.navigateur.contexte.newPage();
    await page.goto(serveur.url);
    const r = await page.evaluate(async () => {
      const bouton = document.getElementById('installer-appli');
      const etapes = [];
      const offre = new Event('beforeinstallprompt', { cancelable: true });
      let choix;
      offre.prompt = () => {
        etapes.push('prompt');
        return Promise.resolve();
      };
      offre.userChoice = new Promise((ok) => { choix = ok; });
      etapes.push(['annulee', !window.dispatchEvent(offre)], ['montre', !bouton.hidden]);
      bouton.click();
      etapes.push(['cache', bouton.hidden]);
      choix({ outcome: 'dismissed' });
      await offre.userChoice;
      await new Promise((ok) => setTimeout(ok));
      // The offer is forgotten: a second click offers nothing.
      bouton.click();
      window.dispatchEvent(new Event('appinstalled'));
      const t = document.querySelector('.toast');
      return { etapes, cache: bouton.hidden, toast: t.textContent, aide: document.getElementById('aide-iphone').hidden };
    });
    assert.deepEqual(r, {
      etapes: [['annulee', true], ['montre', true], 'prompt', ['cache', true]],
      cache: true, toast: INSTALLEE, aide: true,
    });
    await page.close();
  } finally {
    await serveur.fermer();
  }
});

test("l'aide iPhone s'affiche sur iPhone, iPad et iPod sauf si l'outil est installé", async () => {
  const serveur = await serveurEssai(await avecAjouts());
  const cas = [
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', {}, false],
    ['Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', {}, false],
    ['Mozilla/5.0 (IPOD touch)', {}, false],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', { platform: 'MacIntel', maxTouchPoints: 5 }, false],
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', { platform: 'MacIntel', maxTouchPoints: 0 }, true],
    ['Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X)', { standalone: true }, true],
    ['Mozilla/5.0 (X11; Linux x86_64)', {}, true],
  ];
  try {
    for (const [agent, proprietes, cachee] of cas) {
      const page = await b.navigateur.contexte.newPage();
      const cdp = await page.context().newCDPSession(page);
      await cdp.send('Emulation.setUserAgentOverride', { userAgent: agent });
      await page.addInitScript((p) => {
        for (const [cle, valeur] of Object.entries(p)) Object.defineProperty(navigator, cle, { get: () => valeur });
      }, proprietes);
      await page.goto(serveur.url);
      assert.equal(await page.evaluate(() => document.getElementById('aide-iphone').hidden), cachee, agent);
      await page.close();
    }
  } finally {
    await serveur.fermer();
  }
});

test('le pied de page nomme la plateforme du programme, et la version Windows hors du programme', async () => {
  const lien = (page) => page.evaluate(() => {
    const a = document.getElementById('pied-version');
    return { texte: a.textContent, adresse: a.getAttribute('href') };
  });
  const enLigne = await b.ouvrir('');
  const attendu = await lien(enLigne);
  assert.equal(attendu.texte, 'Version Windows (gratuite)');
  await enLigne.close();
  for (const plateforme of ['Linux', 'Windows']) {
    const page = await b.ouvrir('', (p) => p.addInitScript((nom) => {
      window.elvHote = Object.freeze({ plateforme: nom, dossier: '/tmp' });
    }, plateforme));
    assert.deepEqual(await lien(page), { texte: `Version ${plateforme} (gratuite)`, adresse: attendu.adresse });
    await page.close();
  }
});
