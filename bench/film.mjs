// The demonstration's costs, in Chromium on the page from the real executable:
// one seek (a frame rebuilt from the example set), the first pointeur (which
// draws the page once per target to measure it) against a later one, and one
// frame of the recording (seek, pointer, overlay, capture).
import { demarrerHote } from '../tests/outils/hote.mjs';
import { lancerNavigateur } from '../tests/outils/navigateur.mjs';
import { ouvrirFilm, LARGEUR, HAUTEUR } from '../scripts/film/enregistrer.mjs';
import { mediane } from './outils/mesures.mjs';

const REPETITIONS = 40;

const ms = (x) => `${x.toFixed(2)} ms`;

const hote = await demarrerHote();
const navigateur = await lancerNavigateur();
try {
  const page = await ouvrirFilm(navigateur.contexte, hote.url);

  // A seek before the first event replays nothing; at the end it replays all ten.
  const seeks = await page.evaluate((n) => {
    const mesure = (t) => {
      const d = [];
      for (let i = 0; i < n; i++) {
        const a = performance.now();
        window.film.seek(t);
        document.body.getBoundingClientRect(); // the layout belongs to the frame
        d.push(performance.now() - a);
      }
      return d;
    };
    return { debut: mesure(0.5), milieu: mesure(24), fin: mesure(48) };
  }, REPETITIONS);

  // Each new window size makes the next pointeur measure again.
  const premiers = [];
  const suivants = [];
  for (let i = 0; i < 10; i++) {
    await page.setViewportSize({ width: LARGEUR + (i % 2), height: HAUTEUR });
    const [premier, suivant] = await page.evaluate(() => {
      window.film.seek(20);
      const a = performance.now();
      window.film.pointeur(20);
      const b = performance.now();
      window.film.pointeur(20.5);
      return [b - a, performance.now() - b];
    });
    premiers.push(premier);
    suivants.push(suivant);
  }
  await page.setViewportSize({ width: LARGEUR, height: HAUTEUR });

  const cdp = await navigateur.contexte.newCDPSession(page);
  const images = [];
  for (let i = 0; i < 20; i++) {
    const t = 20 + i / 30;
    const a = performance.now();
    await page.evaluate((t) => window.calqueFilm(t, (window.film.seek(t), window.film.pointeur(t))), t);
    await cdp.send('Page.captureScreenshot', { format: 'jpeg', quality: 95 });
    images.push(performance.now() - a);
  }

  const seek0 = mediane(seeks.debut);
  const seek48 = mediane(seeks.fin);
  console.log('film : seek, médiane de', REPETITIONS);
  console.log(`  à 0,5 s (aucun événement)   ${ms(seek0)}`);
  console.log(`  à 24 s                      ${ms(mediane(seeks.milieu))}`);
  console.log(`  à 48 s (dix événements)     ${ms(seek48)}   ×${(seek48 / seek0).toFixed(2)} du seek à 0,5 s`);
  console.log('film : pointeur, médiane de 10');
  console.log(`  premier (mesure les cibles) ${ms(mediane(premiers))}   ×${(mediane(premiers) / seek48).toFixed(1)} d'un seek à 48 s`);
  console.log(`  suivant (mesures gardées)   ${ms(mediane(suivants))}`);
  console.log(`film : une image enregistrée (seek, pointeur, calque, capture JPEG), médiane de 20 : ${ms(mediane(images))}`);
  console.log(`  soit environ ${(mediane(images) * 1440 / 1000).toFixed(0)} s pour les 1 440 images sans images identiques`);
} finally {
  await navigateur.fermer();
  await hote.arreter();
}
