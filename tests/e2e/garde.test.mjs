// The window stays the tool: what tries to take it elsewhere (a middle click on
// an outside link, a dropped file or link) leaves the page in place, and a dead
// renderer brings the page back with its state. Real window, real web process.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote, RACINE } from '../outils/hote.mjs';
import {
  attendre, attendreDessin, attendreFenetre, attendreOuvertures, cliquer, couleurs, deposer,
  faussesApplications, fenetres, fermer, geometrie, position, quand, TITRE, touche,
} from './bureau.mjs';
import { attendreEtat } from './stockage.mjs';

const ACCUEIL = JSON.parse(readFileSync(join(RACINE, 'constantes.json'), 'utf8')).accueil;
const envois = (etat) => etat.journal.filter((l) => l.type === 'envoi').length;

// The web processes of the host: its children running WebKit's web process.
function processusWeb(pid) {
  const trouves = [];
  for (const e of readdirSync('/proc')) {
    if (!/^\d+$/.test(e)) continue;
    try {
      const stat = readFileSync(`/proc/${e}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const ligne = readFileSync(`/proc/${e}/cmdline`, 'utf8');
      if (parent === pid && ligne.includes('WebKitWebProcess')) trouves.push(Number(e));
    } catch {}
  }
  return trouves;
}

// The button is reached from its message by the keyboard: the two engines wrap
// the message's lines differently, so a place measured in the browser may miss
// the button below it in the window, never the tall message itself.
async function validerUnEnvoi(hote, id, fausses, etat) {
  const { x, y } = await position(hote.url, 'textarea.message', { etat });
  const avant = fausses.ouvertures().length;
  cliquer(id, x, y);
  await attendre(300);
  touche(id, 'Tab', 'Return');
  const ouvertes = await attendreOuvertures(fausses, avant + 1);
  assert.match(ouvertes.at(-1), /^(mailto:|sms:|https:\/\/wa\.me\/)/);
  return attendreEtat(hote.home, hote.port, (e) => envois(e) === envois(etat) + 1);
}

test('la fenêtre reste l\'outil', async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
  const fausses = faussesApplications();
  try {
    const hote = await demarrerHote({ home, env: { PATH: fausses.chemin } });
    const id = await attendreFenetre(TITRE, hote.enfant);
    await attendreDessin(id);
    let etat = await attendreEtat(home, hote.port, (e) => e.aValider.length > 0);

    await t.test('un clic du milieu sur le logo le donne à l\'ouvreur et laisse l\'outil en place', async () => {
      const logo = await position(hote.url, 'a.logo');
      cliquer(id, logo.x, logo.y, 2);
      assert.deepEqual(await attendreOuvertures(fausses, 1), [ACCUEIL]);
      // The page is still the tool: a validation still reaches the opener.
      etat = await validerUnEnvoi(hote, id, fausses, etat);
      assert.equal(fenetres(TITRE, hote.enfant.pid).length, 1);
    });

    await t.test('le processus de la page tué, la page revient d\'elle-même avec son état', async () => {
      const avant = envois(etat);
      const [web] = processusWeb(hote.enfant.pid);
      assert.ok(web, 'un processus web');
      process.kill(web, 'SIGKILL');
      await quand(() => processusWeb(hote.enfant.pid).some((p) => p !== web), 'un nouveau processus web', undefined, 200);
      // The window goes blank until the new process has drawn the page again.
      await attendre(500);
      await attendreDessin(id);
      await attendre(1000);
      // Validating again counts from the sendings made before: the page took
      // its state back (a page starting afresh would have saved the example).
      etat = await validerUnEnvoi(hote, id, fausses, etat);
      assert.equal(envois(etat), avant + 1);
    });

    await t.test('un fichier ou un lien déposé sur la fenêtre ne l\'emmène nulle part', async () => {
      const g = geometrie(id);
      for (const adresse of ['file:///etc/hostname', 'https://ailleurs.example/']) {
        const avant = fausses.ouvertures().length;
        await deposer(adresse, g.x + 640, g.y + 500);
        await attendre(1500);
        assert.equal(fausses.ouvertures().length, avant, adresse);
      }
      // What the window shows after the drops, for a reader of a failure.
      mkdirSync(join(RACINE, 'tests/artefacts'), { recursive: true });
      execFileSync('import', ['-window', id, join(RACINE, 'tests/artefacts/garde-apres-depot.png')]);
      // Still the tool, drawn in its colours (a file shown instead would be
      // text on white), and its links still go to the opener.
      assert.ok(couleurs(id) >= 500);
      const logo = await position(hote.url, 'a.logo');
      const avant = fausses.ouvertures().length;
      cliquer(id, logo.x, logo.y, 2);
      assert.equal((await attendreOuvertures(fausses, avant + 1)).at(-1), ACCUEIL);
    });

    await t.test('un export passe par la boîte d\'enregistrement : annulé, rien n\'est écrit ; accepté, le fichier est là où dit la boîte', async () => {
      const documents = join(home, 'Documents');
      mkdirSync(documents, { recursive: true });
      const exports = (dossier) => readdirSync(dossier, { recursive: true }).filter((f) => /devis-.*\.csv$/.test(f));
      const menu = await position(hote.url, '[data-action="menu"]');
      // The menu opens on its first entry, "Importer…"; the next one is the
      // export. Its place on screen is not taken from a browser, whose menu
      // lacks the entries only the host offers.
      const exporter = async () => {
        cliquer(id, menu.x, menu.y);
        await attendre(800);
        touche(id, 'Tab', 'Return');
        const boite = await quand(() => fenetres('Enregistrer', hote.enfant.pid)[0], 'la boîte « Enregistrer »', undefined, 200);
        await attendre(800);
        return boite;
      };
      touche(await exporter(), 'Escape');
      await attendre(2000);
      assert.deepEqual(exports(home), []);
      touche(await exporter(), 'Return');
      await quand(() => exports(documents).length > 0, 'le fichier exporté', undefined, 200);
      const [fichier] = exports(documents);
      assert.match(fichier, /^devis-[^/]+\.csv$/);
      assert.deepEqual(exports(home), [join('Documents', fichier)]);
      assert.ok(readFileSync(join(documents, fichier), 'utf8').length > 0);
    });

    fermer(id);
    assert.deepEqual(await hote.fin, { code: 0, signal: null });
    await hote.arreter();
  } finally {
    rmSync(home, { recursive: true, force: true, maxRetries: 10 });
    rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
