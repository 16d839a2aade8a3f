// What the screen tests share: the real executable serving the page, Debian's
// Chromium, a fixed clock, and small tool states seeded before the page loads.
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';

export const CLE = 'elvarin.relances';
export const JOUR = '2026-10-12';
export const NB = '\u00a0';

// One executable and one browser for a whole test file.
export async function preparer() {
  const hote = await demarrerHote();
  const nav = await lancerNavigateur();
  const page = await nav.contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(e.message));
  return {
    hote,
    page,
    erreurs,
    async fermer() {
      await nav.fermer();
      await hote.arreter();
    },
  };
}

// Loads the page on a fixed day and time (Paris), with `etat` stored beforehand,
// or nothing stored (the example data set) when it is absent.
export async function ouvrir(page, url, { etat = null, jour = JOUR, heure = '09:00', reduit = false } = {}) {
  await page.emulateMedia({ reducedMotion: reduit ? 'reduce' : 'no-preference' });
  await page.clock.setFixedTime(new Date(`${jour}T${heure}:00+02:00`));
  await page.goto(url);
  // The page just loaded may still write its record (a pass run on load, in
  // the task after its frame, or on leaving): it is let settle before the
  // record is replaced, or its write lands over the one of the test.
  await page.waitForFunction(() => document.getElementById('aujourdhui').textContent !== '');
  await page.evaluate(async ([cle, e]) => {
    await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 150)); });
    localStorage.clear();
    if (e) localStorage.setItem(cle, JSON.stringify(e));
  }, [CLE, etat]);
  await page.reload();
  await page.waitForFunction(() => document.getElementById('aujourdhui').textContent !== '');
}

// The record is written after the frame that shows a change: it is read once
// that frame and the task after it have run.
export const stocke = (page) => page.evaluate(async (cle) => {
  await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 50)); });
  return JSON.parse(localStorage.getItem(cle));
}, CLE);
export const texte = (page, sel) => page.locator(sel).first().textContent();
export const textes = (page, sel) => page.locator(sel).allTextContents();

const moins = (n, jour = JOUR) => {
  const d = new Date(`${jour}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() - n);
  return d.toISOString().slice(0, 10);
};
export { moins };

// A quote sent `age` days before the day, waiting, on e-mail, unless told otherwise.
export function devis(id, age, autres = {}) {
  return {
    id, numero: `D-${id}`, client: `Client ${id}`, objet: `Objet ${id}`, montant: 1000,
    dateEnvoi: moins(age), email: `${id}@example.com`, tel: '06 00 00 00 09', canal: 'email',
    statut: 'attente', relances: [], ...autres,
  };
}

// A state whose pass already ran today, so that loading runs none.
export function etatDe({ devis: liste = [], aValider = [], journal = [], ...autres } = {}) {
  return {
    version: 1, exemple: false,
    reglages: { signature: 'Jean Dupont', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: JOUR, filtre: 'cours',
    devis: liste, aValider, journal, ...autres,
  };
}

// Links handed to the system are recorded instead of followed (liensOuverts);
// downloads go on.
export function enregistrerLiens(page) {
  return page.addInitScript(() => {
    const cliquer = HTMLAnchorElement.prototype.click;
    window.liensOuverts = [];
    HTMLAnchorElement.prototype.click = function clic() {
      if (this.download) return cliquer.call(this);
      window.liensOuverts.push(this.href);
      return undefined;
    };
  });
}
// A validated follow-up's link goes after the frame that shows it: read after that frame and a task.
export const liensOuverts = (page) => page.evaluate(async () => {
  await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 0)); });
  return window.liensOuverts;
});
