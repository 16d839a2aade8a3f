// The recorded demonstration: the layer the driver draws over the page, then
// `make film` itself, checked with ffprobe and a look at a few frames' pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { demarrerHote, EXECUTABLE, RACINE } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { ouvrirFilm, webvtt } from '../../scripts/film/enregistrer.mjs';

const executer = promisify(execFile);

const CHAPITRES = `WEBVTT

1
00:00:00.000 --> 00:00:01.000
Lundi matin : 20 770 € de devis sans réponse

2
00:00:01.000 --> 00:00:07.500
La boucle passe : 3 relances préparées, 1 devis à classer

3
00:00:07.500 --> 00:00:16.400
Un geste pour valider : la relance part

4
00:00:16.400 --> 00:00:20.800
Le lendemain, la boucle repasse

5
00:00:20.800 --> 00:00:25.800
Mme Lefèvre accepte : le total baisse

6
00:00:25.800 --> 00:00:30.400
J+23, deux relances sans réponse : on classe

7
00:00:30.400 --> 00:00:38.800
Mercredi : nouvelle relance préparée (J+5)

8
00:00:38.800 --> 00:00:42.000
M. Bernard veut être rappelé

9
00:00:42.000 --> 00:00:48.000
Personne n'a relancé à la main
`;

test('le calque du film dessine la flèche où le pointeur le dit, pressée ou non, et le titre du chapitre', async () => {
  const hote = await demarrerHote();
  const navigateur = await lancerNavigateur();
  try {
    const page = await ouvrirFilm(navigateur.contexte, hote.url);
    const etapes = await page.evaluate(() => window.film.etapes);
    assert.equal(webvtt(etapes, await page.evaluate(() => window.film.duree)), CHAPITRES);

    const dessin = (t) => page.evaluate((t) => {
      window.film.seek(t);
      const p = window.film.pointeur(t);
      window.calqueFilm(t, p);
      const ombre = document.getElementById('calque-film').shadowRoot;
      const boite = (sel) => {
        const e = ombre.querySelector(sel);
        if (e.hidden || getComputedStyle(e).display === 'none') return null;
        const r = e.getBoundingClientRect();
        return { x: r.left, y: r.top, l: r.width, h: r.height };
      };
      const titre = ombre.querySelector('.titre');
      return {
        p, fleche: boite('.fleche'), onde: boite('.onde'),
        titre: titre.hidden ? null : titre.textContent, opacite: Number(getComputedStyle(titre).opacity),
      };
    }, t);

    const avant = await dessin(5);
    assert.equal(avant.p, null);
    assert.equal(avant.fleche, null);
    assert.equal(avant.onde, null);
    assert.equal(avant.titre, 'La boucle passe : 3 relances préparées, 1 devis à classer');
    assert.equal(avant.opacite, 1);

    // Resting, then pressing: the arrow's tip on the point, the ring only while pressed.
    for (const [t, presse] of [[12, false], [10.65, true]]) {
      const d = await dessin(t);
      assert.equal(d.p.appui, presse);
      assert.ok(Math.abs(d.fleche.x - d.p.x) <= 2 && Math.abs(d.fleche.y - d.p.y) <= 2, JSON.stringify(d));
      assert.ok(d.fleche.l > 20 && d.fleche.h > 25, JSON.stringify(d.fleche));
      if (presse) {
        assert.ok(Math.abs(d.onde.x + d.onde.l / 2 - d.p.x) <= 1 && Math.abs(d.onde.y + d.onde.h / 2 - d.p.y) <= 1);
      } else {
        assert.equal(d.onde, null);
      }
    }
    assert.ok((await dessin(10.65)).fleche.l < (await dessin(12)).fleche.l, 'la flèche pressée est plus petite');

    // A new chapter's title fades in over 0.3 s; the opening one is there at once.
    assert.equal((await dessin(0)).opacite, 1);
    assert.equal((await dessin(7.5)).opacite, 0);
    assert.ok(Math.abs((await dessin(7.65)).opacite - 0.5) < 0.01);
    const fin = await dessin(48);
    assert.equal(fin.titre, "Personne n'a relancé à la main");
    assert.equal(fin.fleche, null);

    // The layer sits outside the page's body and catches no click.
    const calque = await page.evaluate(() => {
      const e = document.getElementById('calque-film');
      return { dansBody: document.body.contains(e), clics: getComputedStyle(e).pointerEvents };
    });
    assert.deepEqual(calque, { dansBody: false, clics: 'none' });
  } finally {
    await navigateur.fermer();
    await hote.arreter();
  }
});

// One frame of the video at time t, as RGB bytes.
async function image(video, t) {
  const { stdout } = await executer('ffmpeg', [
    '-v', 'error', '-ss', String(t), '-i', video, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-',
  ], { encoding: 'buffer', maxBuffer: 1 << 24 });
  return stdout;
}

const luminance = (img, x, y) => {
  const i = (y * 1280 + x) * 3;
  return 0.299 * img[i] + 0.587 * img[i + 1] + 0.114 * img[i + 2];
};

test('make film enregistre 48 s à 30 images par seconde en 1280×860, H.264, avec ses chapitres', async () => {
  // make film records with its build folder's executable: the one under test.
  const dossier = dirname(EXECUTABLE);
  assert.ok(existsSync(join(dossier, 'CMakeCache.txt')), `${dossier} n'est pas un dossier de construction`);
  await executer('make', ['--no-print-directory', 'film', `BUILD=${dossier}`], { cwd: RACINE, maxBuffer: 1 << 24 });

  const video = join(dossier, 'film.mp4');
  const { stdout } = await executer('ffprobe', [
    '-v', 'error', '-select_streams', 'v:0', '-count_frames',
    '-show_entries', 'stream=codec_name,width,height,pix_fmt,avg_frame_rate,nb_read_frames:format=duration',
    '-of', 'json', video,
  ]);
  const sonde = JSON.parse(stdout);
  const flux = sonde.streams[0];
  assert.deepEqual(
    { codec: flux.codec_name, l: flux.width, h: flux.height, pixels: flux.pix_fmt, cadence: flux.avg_frame_rate, images: flux.nb_read_frames },
    { codec: 'h264', l: 1280, h: 860, pixels: 'yuv420p', cadence: '30/1', images: '1440' },
  );
  assert.ok(Math.abs(Number(sonde.format.duration) - 48) < 0.05, `durée ${sonde.format.duration}`);
  assert.equal(readFileSync(join(dossier, 'film.vtt'), 'utf8'), CHAPITRES);
  assert.ok(!existsSync(join(dossier, 'film.partiel.mp4')));

  // The caption's dark box above the bottom edge, at the start and at the end.
  for (const t of [0.5, 45]) {
    const img = await image(video, t);
    for (let x = 600; x <= 680; x += 8) assert.ok(luminance(img, x, 784) < 90, `légende à ${t} s, x ${x}`);
  }
  // The picture moves: the total counts down between two chapters.
  const debut = await image(video, 0.5);
  const fin = await image(video, 45);
  let differents = 0;
  for (let i = 0; i < debut.length; i += 3) if (Math.abs(debut[i] - fin[i]) > 40) differents++;
  assert.ok(differents > 10000, `${differents} pixels changés`);
});
