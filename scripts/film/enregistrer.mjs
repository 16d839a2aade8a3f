// Records the demonstration as a video: the page served by the real executable,
// opened at /?film in headless Chromium, drawn frame by frame through
// window.film.seek, with the pointer and the chapter's title laid over it, each
// frame piped as JPEG into Debian's ffmpeg (H.264, yuv420p). The chapters go
// beside the video as WebVTT.
// Usage: node scripts/film/enregistrer.mjs [dossier]   (default build/)
// The executable is build/elvarin-tavolin unless TAVOLIN_EXE names another.
// It needs a display for the executable's window (make film gives it Xvfb).
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdirSync, writeFileSync, renameSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { demarrerHote, sonde, PORTS, RACINE } from '../../tests/outils/hote.mjs';
import { lancerNavigateur } from '../../tests/outils/navigateur.mjs';
import { installerCalque } from './calque.mjs';

export const IMAGES_PAR_SECONDE = 30;
export const LARGEUR = 1280;
export const HAUTEUR = 860;

function horodatage(s) {
  const millis = Math.round(s * 1000);
  const h = Math.floor(millis / 3600000);
  const m = Math.floor(millis / 60000) % 60;
  const sec = Math.floor(millis / 1000) % 60;
  const p = (n, l = 2) => String(n).padStart(l, '0');
  return `${p(h)}:${p(m)}:${p(sec)}.${p(millis % 1000, 3)}`;
}

// One cue per chapter, from its time to the next one's (the last to the end).
export function webvtt(etapes, duree) {
  const cues = etapes.map((e, i) => {
    const fin = i + 1 < etapes.length ? etapes[i + 1].t : duree;
    return `${i + 1}\n${horodatage(e.t)} --> ${horodatage(fin)}\n${e.titre}\n`;
  });
  return `WEBVTT\n\n${cues.join('\n')}`;
}

function lancerFfmpeg(fichier) {
  const ffmpeg = spawn('ffmpeg', [
    '-hide_banner', '-loglevel', 'error', '-y',
    '-f', 'image2pipe', '-framerate', String(IMAGES_PAR_SECONDE), '-c:v', 'mjpeg', '-i', '-',
    '-c:v', 'libx264', '-preset', 'medium', '-crf', '18', '-pix_fmt', 'yuv420p',
    '-r', String(IMAGES_PAR_SECONDE), '-movflags', '+faststart', fichier,
  ], { stdio: ['pipe', 'ignore', 'pipe'] });
  let erreurs = '';
  ffmpeg.stderr.on('data', (d) => { erreurs += d; });
  const fin = new Promise((ok, ko) => {
    ffmpeg.once('error', ko);
    ffmpeg.once('exit', (code) => (code === 0 ? ok() : ko(new Error(`ffmpeg a échoué (${code}) : ${erreurs}`))));
  });
  // A write that ffmpeg no longer reads surfaces through `fin`.
  ffmpeg.stdin.on('error', () => {});
  const ecrire = (octets) => new Promise((ok) => {
    if (ffmpeg.stdin.write(octets)) ok();
    else ffmpeg.stdin.once('drain', ok);
  });
  return { ecrire, async terminer() { ffmpeg.stdin.end(); await fin; }, fin };
}

// Opens the demonstration on a page of the given context, ready to draw:
// the clock published, the fonts in, the overlay installed.
export async function ouvrirFilm(contexte, url) {
  const page = contexte.pages()[0] || await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  await page.setViewportSize({ width: LARGEUR, height: HAUTEUR });
  // The page's scripts are inline: once loaded, the clock is installed or never will be.
  await page.goto(`${url}?film`, { timeout: 0 });
  const pret = await page.evaluate(() => Boolean(window.film && typeof window.film.seek === 'function'));
  if (!pret) throw new Error(`la page ${url}?film n'a pas installé window.film ${erreurs.join(' ; ')}`);
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.evaluate(installerCalque);
  return page;
}

const libre = (port) => new Promise((ok) => {
  const s = createServer();
  s.once('error', () => ok(false));
  s.listen(port, '127.0.0.1', () => s.close(() => ok(true)));
});

// The executable claims the first port of its range it can open; a Tavolin
// found on one before that makes it say "already open" and stop.
async function dejaOuvert() {
  for (const port of PORTS) {
    if (await libre(port)) return null;
    if (await sonde(port)) return port;
  }
  return null;
}

export async function enregistrer({ dossier = join(RACINE, 'build'), journal = () => {} } = {}) {
  mkdirSync(dossier, { recursive: true });
  const video = join(dossier, 'film.mp4');
  const temporaire = join(dossier, 'film.partiel.mp4');
  const port = await dejaOuvert();
  if (port) throw new Error(`Tavolin est déjà ouvert sur ce poste (port ${port}) : fermez-le, puis relancez l'enregistrement.`);
  const hote = await demarrerHote();
  let navigateur;
  try {
    navigateur = await lancerNavigateur();
    const page = await ouvrirFilm(navigateur.contexte, hote.url);
    const cdp = await navigateur.contexte.newCDPSession(page);
    const { duree, etapes } = await page.evaluate(() => ({ duree: window.film.duree, etapes: window.film.etapes }));
    const images = Math.round(duree * IMAGES_PAR_SECONDE);
    const ffmpeg = lancerFfmpeg(temporaire);
    const debut = performance.now();
    let captures = 0;
    try {
      let image = null;
      let cleImage = null;
      for (let i = 0; i < images; i++) {
        const t = i / IMAGES_PAR_SECONDE;
        // With every animation off, the same markup, pointer and caption give
        // the same pixels: a still stretch is captured once.
        const cle = await page.evaluate((t) => {
          window.film.seek(t);
          return window.calqueFilm(t, window.film.pointeur(t)) + document.body.innerHTML;
        }, t);
        if (cle !== cleImage) {
          const { data } = await cdp.send('Page.captureScreenshot', {
            format: 'jpeg', quality: 95, captureBeyondViewport: false,
          });
          image = Buffer.from(data, 'base64');
          cleImage = cle;
          captures++;
        }
        await Promise.race([ffmpeg.ecrire(image), ffmpeg.fin]);
        if ((i + 1) % (IMAGES_PAR_SECONDE * 4) === 0) journal(`film : ${i + 1}/${images} images`);
      }
      await ffmpeg.terminer();
    } catch (e) {
      await ffmpeg.terminer().catch(() => {});
      rmSync(temporaire, { force: true });
      throw e;
    }
    renameSync(temporaire, video);
    const vtt = join(dossier, 'film.vtt');
    writeFileSync(vtt, webvtt(etapes, duree));
    const secondes = (performance.now() - debut) / 1000;
    journal(`film : ${images} images (${captures} captures) en ${secondes.toFixed(1)} s → ${video}, ${vtt}`);
    return { video, vtt, images, captures, duree };
  } finally {
    if (navigateur) await navigateur.fermer();
    await hote.arreter();
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dossier = resolve(process.argv[2] || join(RACINE, 'build'));
  enregistrer({ dossier, journal: (l) => console.log(l) }).catch((e) => {
    console.error(e.stack || String(e));
    process.exit(1);
  });
}
