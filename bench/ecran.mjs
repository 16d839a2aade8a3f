// The screen in Chromium (the engine of the Windows build), on the page served
// by the real executable, at 1,000, 5,000 and 20,000 quotes all due: a click
// on "Accepté", on "Plus tard" and on a follow-up's validation, and a
// keystroke in a message, each given through the browser's input (Playwright)
// and timed in the page from the input event to the frame that shows its
// effect (outils/page.mjs); the clicks also to the picture on screen, as the
// engine's own event timing gives it. Each round of the tool alternates with
// a round of its floor in the same page: the same click, which the tool never
// sees, with one row's markup put back and one frame; the same key in a plain
// text box.
// Then the start with 20,000 quotes in the engine's storage, against the same
// page reading and parsing the same JSON. Medians of TOURS (at least 5), the
// first rounds of each gesture left out as warm-up and their first printed.
// Figures only; nothing fails on time. TAILLES=1000,5000 narrows the sizes.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';
import { faussesApplications } from '../tests/e2e/bureau.mjs';
import { CLE, croissance, jourIso, ligne, lignesGestes, ms, rapport, record, tailles, TOURS } from './outils/donnees.mjs';
import { mediane, medianeMesuree } from './outils/mesures.mjs';
import { installer } from './outils/page.mjs';

const TAILLES = tailles([1000, 5000, 20000]);
const attendre = (t) => new Promise((r) => setTimeout(r, t));
// Nothing leaves this machine: validations hand their link to a stand-in.
const fausses = faussesApplications();
process.env.PATH = fausses.chemin;
const hote = await demarrerHote();

// The page over `texte` put once in the engine's storage, settled: its pass
// has prepared the follow-ups and the waiting total has stopped counting.
async function ouvrir(nav, texte) {
  const page = await nav.contexte.newPage();
  page.on('pageerror', (e) => console.error('erreur de la page :', e.message));
  page.on('dialog', (d) => d.accept());
  page.setDefaultTimeout(120000);
  await page.addInitScript(([cle, t]) => {
    if (sessionStorage.getItem('pose')) return;
    sessionStorage.setItem('pose', '1');
    try {
      localStorage.setItem(cle, t);
    } catch {
      window.refuse = true;
    }
  }, [CLE, texte]);
  await page.addInitScript(installer);
  await page.addInitScript(() => {
    window.presentes = [];
    addEventListener('click', (e) => { window.dernierClic = e.timeStamp; }, true);
    new PerformanceObserver((liste) => {
      for (const e of liste.getEntries()) window.presentes.push({ nom: e.name, debut: e.startTime, fin: e.startTime + e.duration });
    }).observe({ type: 'event', durationThreshold: 16 });
  });
  await page.goto(hote.url, { timeout: 120000 });
  await page.waitForSelector('#liste-valider article.brouillon', { timeout: 120000 });
  await attendre(2000);
  return page;
}

// One input timed: `faire` gives it once the page is armed.
async function chrono(page, genre, faire) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.evaluate((g) => window.banc.armer(g), genre);
  await faire();
  return page.evaluate(() => window.banc.resultat());
}

// What the engine itself says of the click just timed: from the pointer
// going down to the picture on screen, raster and display included (its
// event timing, which gives the time from the click to the presentation in
// steps of 8 ms). It says nothing of a click shown within 16 ms: such a
// round counts as the step below, 8 ms after the click.
async function aLEcran(page) {
  return page.evaluate(async () => {
    const { t0 } = window.banc;
    for (let i = 0; i < 25; i++) {
      const e = window.presentes.findLast((x) => x.nom === 'click' && x.debut >= t0);
      if (e) return e.fin - t0;
      await new Promise((r) => { setTimeout(r, 20); });
    }
    return window.dernierClic >= t0 ? window.dernierClic + 8 - t0 : NaN;
  });
}

// A click in the middle of the element, as a user's pointer gives it.
async function clic(page, selecteur) {
  const el = page.locator(selecteur).first();
  await el.scrollIntoViewIfNeeded();
  await attendre(100);
  const b = await el.boundingBox();
  return () => page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
}

// The first rounds of a gesture run code the engine has not compiled yet:
// they are timed apart (the first of each is printed, as a cold figure) and
// left out of the medians, which tell what a click costs once the tool runs.
const ECHAUFFEMENT = 2;

// Rounds of the tool and of the floor, alternated: medians of each, after
// the warm-up rounds, to the frame's end and to the screen; `froid` holds
// the first round of each.
async function alterner(page, cible, ligneDe, plancherSur) {
  const outil = [];
  const plancher = [];
  const ecran = { outil: [], plancher: [] };
  for (let i = 0; i < ECHAUFFEMENT + TOURS; i++) {
    outil.push(await chrono(page, 'clic', await clic(page, cible)));
    ecran.outil.push(await aLEcran(page));
    const c = await clic(page, plancherSur);
    await page.evaluate(([s, l]) => window.banc.plancher(s, l), [plancherSur, ligneDe]);
    plancher.push(await chrono(page, 'clic', c));
    ecran.plancher.push(await aLEcran(page));
  }
  return {
    outil: mediane(outil.slice(ECHAUFFEMENT)),
    plancher: mediane(plancher.slice(ECHAUFFEMENT)),
    froid: { outil: outil[0], plancher: plancher[0] },
    ecran: {
      outil: medianeMesuree(ecran.outil.slice(ECHAUFFEMENT), 'à l\'écran, outil'),
      plancher: medianeMesuree(ecran.plancher.slice(ECHAUFFEMENT), 'à l\'écran, plancher'),
    },
  };
}

const resultats = {};
for (const n of TAILLES) {
  const nav = await lancerNavigateur();
  try {
    const texte = JSON.stringify(record(n));
    const page = await ouvrir(nav, texte);
    const r = { refuse: await page.evaluate(() => window.refuse === true) };
    r.aValider = await page.evaluate(() => document.querySelectorAll('#liste-valider article.brouillon').length);
    const attente = '#liste-devis .devis-ligne:not(.clos) [data-action="rep"][data-type="accepte"]';
    // The floor's rows are taken from the end of the drawn list, away from the tool's.
    const attenteFin = '#liste-devis .devis-ligne:not(.clos):nth-last-child(2) [data-action="rep"][data-type="accepte"]';
    r.accepte = await alterner(page, attente, '.devis-ligne', attenteFin);
    const carte = (action) => `#liste-valider article.brouillon:not(.rappel):not(.classer) [data-action="${action}"]`;
    r.plusTard = await alterner(page, carte('plus-tard'), 'article.brouillon', carte('plus-tard'));
    r.valider = await alterner(page, carte('valider'), 'article.brouillon', carte('valider'));
    // A key at the end of the first message, against the same key at the end
    // of the same text in a plain text box that nothing listens to.
    await page.evaluate(() => {
      const m = document.querySelector('#liste-valider textarea.message');
      const z = document.createElement('textarea');
      z.id = 'banc-zone';
      z.value = m.value;
      z.style.cssText = `position:fixed;left:0;bottom:0;width:${m.offsetWidth}px;height:${m.offsetHeight}px;z-index:99`;
      for (const t of ['keydown', 'keypress', 'keyup', 'input', 'beforeinput']) z.addEventListener(t, (e) => e.stopPropagation());
      document.body.append(z);
    });
    const frappe = { outil: [], plancher: [] };
    for (const [cle, sel] of [['outil', '#liste-valider textarea.message'], ['plancher', '#banc-zone']]) {
      await page.focus(sel);
      await page.keyboard.press('Control+End');
      frappe[cle] = sel;
    }
    const touches = { outil: [], plancher: [] };
    for (let i = 0; i < ECHAUFFEMENT + TOURS; i++) {
      for (const cle of ['outil', 'plancher']) {
        await page.focus(frappe[cle]);
        touches[cle].push(await chrono(page, 'touche', () => page.keyboard.press('x')));
      }
    }
    r.frappe = {
      outil: mediane(touches.outil.slice(ECHAUFFEMENT)),
      plancher: mediane(touches.plancher.slice(ECHAUFFEMENT)),
      froid: { outil: touches.outil[0], plancher: touches.plancher[0] },
    };
    resultats[n] = r;
    console.log(`Écran, Chromium, ${n.toLocaleString('fr-FR')} devis tous dus (${r.aValider} cartes dessinées, record de`
      + ` ${(texte.length / 1e6).toFixed(2)} M caractères${r.refuse ? ', refusé par le stockage du moteur' : ''}) ;`
      + ` de l'entrée à l'image, médianes de ${TOURS} après ${ECHAUFFEMENT} tours d'échauffement, alternées avec le plancher`);
    lignesGestes(r, 'le balisage d\'une ligne remis + une image', 'la même touche dans une zone simple');
    const froids = [['« Accepté »', r.accepte], ['« Plus tard »', r.plusTard], ['validation', r.valider], ['frappe', r.frappe]]
      .map(([nom, g]) => `${nom} ${ms(g.froid.outil).trim()} (plancher ${ms(g.froid.plancher).trim()})`);
    console.log(`  premier tour de chaque geste, à froid, hors médianes : ${froids.join(' ; ')}`);
    const ecrans = [['« Accepté »', r.accepte], ['« Plus tard »', r.plusTard], ['validation', r.valider]]
      .map(([nom, g]) => `${nom} ${ms(g.ecran.outil).trim()} (plancher ${ms(g.ecran.plancher).trim()}) ${rapport(g.ecran.outil, g.ecran.plancher)}`);
    console.log(`  les clics jusqu'à l'image à l'écran, selon le moteur (pas de 8 ms) : ${ecrans.join(' ; ')}`);
  } finally {
    await nav.fermer();
  }
}

croissance(resultats, TAILLES);

// The start with 20,000 quotes in the engine's storage: from the navigation to
// the settled screen (no change of the document for a second, the time taken
// at the end of the frame after the last change), against the same page with
// no record of its own, the same JSON read from storage and parsed before its
// scripts. The JSON is put in storage by an earlier run of the browser on the
// same profile, so that both read it from disk as a user's start does, and the
// putting is not timed. (The same JSON inlined in a script costs more than
// reading it: compiling 8 MB of literal, then parsing it.) Twice: the day's first start, whose pass drafts a
// follow-up for every quote (work the floor does not do), and a later one.
const N_DEPART = TAILLES.at(-1);

// A profile opened once on the page's origin by a browser since closed, its
// storage holding `texte` under `cle`.
async function profilAvec(cle, texte) {
  const profil = mkdtempSync(join(tmpdir(), 'tavolin-chromium-'));
  const nav = await lancerNavigateur({ profil });
  try {
    const page = await nav.contexte.newPage();
    // The origin without the tool, which would write its own state there.
    const vide = new URL('/banc-pose', hote.url).href;
    await page.route(vide, (r) => r.fulfill({ contentType: 'text/html', body: '<!doctype html><title>pose</title>' }));
    await page.goto(vide);
    await page.evaluate(([c, t]) => localStorage.setItem(c, t), [cle, texte]);
  } finally {
    await nav.fermer();
  }
  return profil;
}

async function demarrer(plancher, texte) {
  // The floor's copy lies under a key of its own, which the tool does not read.
  const profil = await profilAvec(plancher ? 'banc.record' : CLE, texte);
  const nav = await lancerNavigateur({ profil });
  try {
    return await demarrerDans(nav, plancher);
  } finally {
    await nav.fermer();
    rmSync(profil, { recursive: true, force: true, maxRetries: 10 });
  }
}

async function demarrerDans(nav, plancher) {
  const page = await nav.contexte.newPage();
  page.on('dialog', (d) => d.accept());
  await page.addInitScript((p) => {
    if (p) window.recordLu = JSON.parse(localStorage.getItem('banc.record'));
    let derniere = 0;
    // A message in the corner is not the screen: here the engine's storage
    // cannot hold 20,000 drafts and, with no file behind this page (the
    // Windows window has one), the save after the first frame says so.
    const dans = (n) => (n.nodeType === 1 ? n : n.parentElement)?.closest('.toast-zone');
    // Nor is the white space the parser adds after the last script.
    const blanc = (n) => n.nodeType === 3 && !n.data.trim();
    const message = (m) => dans(m.target) || blanc(m.target)
      || (m.type === 'childList' && [...m.addedNodes, ...m.removedNodes]
        .every((n) => blanc(n) || n.classList?.contains('toast-zone')));
    // Frames are watched from the start, as for the clicks: this callback,
    // registered before any of the page's, runs first in each frame, so the
    // task it queues runs before what the page puts off until after the frame.
    let change = false;
    new MutationObserver((liste) => {
      if (!liste.every(message)) change = true;
    }).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const image = () => requestAnimationFrame(() => {
      image();
      if (!change) return;
      change = false;
      setTimeout(() => { derniere = performance.now(); }, 0);
    });
    image();
    window.calme = () => derniere;
  }, plancher);
  await page.goto(hote.url, { timeout: 120000 });
  // Settled: no change for a second.
  let avant = -1;
  for (;;) {
    await attendre(1000);
    const t = await page.evaluate(() => window.calme());
    if (t === avant && t > 0) break;
    avant = t;
  }
  // A start that did not find the record would be timed on an empty screen.
  if (!plancher && !(await page.evaluate(() => document.querySelector('#liste-devis .devis-ligne')))) {
    throw new Error("le démarrage n'a pas trouvé les devis du stockage");
  }
  await page.close();
  return avant;
}
const DEPARTS = [
  ['premier du jour, le passage à faire', record(N_DEPART)],
  ['passage du jour déjà fait', { ...record(N_DEPART), derniereBoucle: jourIso(0) }],
];
console.log(`Démarrage, Chromium, ${N_DEPART.toLocaleString('fr-FR')} devis dans le stockage du moteur ; médianes de ${TOURS}, alternées`);
for (const [nom, r] of DEPARTS) {
  const texte = JSON.stringify(r);
  const departs = { outil: [], plancher: [] };
  for (let i = 0; i < TOURS; i++) {
    for (const cle of ['outil', 'plancher']) {
      departs[cle].push(await demarrer(cle === 'plancher', texte));
    }
  }
  ligne(`${nom}, jusqu'à l'écran immobile`, mediane(departs.outil), mediane(departs.plancher), 'la page, le même JSON lu du stockage');
}

await hote.arreter();
