// The Windows setup program under Wine, in a fresh prefix with a home of its own:
// a silent install for the current user, the installed tool started (Wine has no
// WebView2 runtime), setup and uninstaller held back while the tool runs, then the
// silent uninstall, which leaves the user's data folder alone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { sonde, PORTS } from '../outils/hote.mjs';
import { EXECUTABLE_WINDOWS } from '../windows/executable.mjs';
import { lirePE, lireVersion, RT_VERSION } from '../windows/pe.mjs';
import { attendre, nouvelleFenetre, preparerWine, quand, valider } from '../windows/wine.mjs';
import { PAGE, SETUP, VERSION, lancer } from './paquets.mjs';

const CLE = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ElvarinTavolin';
const EXE = 'elvarin-tavolin.exe';
const DESINSTALLEUR = 'desinstaller-tavolin.exe';
const PAGE_WEBVIEW2 = 'https://developer.microsoft.com/fr-fr/microsoft-edge/webview2/';
const executer = promisify(execFile);

describe('programme d\'installation Windows sous Wine', () => {
  let wine;
  let maison;
  let chemins; // Windows and Linux paths of the places that matter
  const wineDe = (...args) => lancer('wine', args, { env: wine.env });

  // A folder as this prefix's Windows sees it, and where it lies on this disk.
  async function dossier(variable) {
    const { stdout } = await wineDe('cmd', '/c', `echo %${variable}%`);
    const windows = stdout.trim();
    const { stdout: linux } = await lancer('winepath', ['-u', windows], { env: wine.env });
    return { windows, linux: linux.trim() };
  }

  async function entree() {
    const r = await wineDe('reg', 'query', CLE);
    if (r.code !== 0) return null;
    return Object.fromEntries(
      [...r.stdout.matchAll(/^\s+(\S+)\s+(REG_\w+)\s+(.*?)\r?$/gm)].map(([, nom, type, valeur]) => [nom, { type, valeur }]),
    );
  }

  before(async () => {
    assert.ok(existsSync(SETUP), `${SETUP} : lancez make paquets`);
    // Wine mirrors shortcuts as menu entries in the home folder: a home of the
    // test's own keeps them off this machine's menus.
    maison = mkdtempSync(join(tmpdir(), 'tavolin-maison-'));
    wine = await preparerWine({ HOME: maison });
    const local = await dossier('LOCALAPPDATA');
    const profil = await dossier('USERPROFILE');
    const roaming = await dossier('APPDATA');
    // Wine's desktop folder is that home itself; a folder of its own, as on
    // Windows, holds just the shortcuts put there.
    const bureau = join(profil.linux, 'Desktop');
    rmSync(bureau, { force: true });
    mkdirSync(bureau);
    chemins = {
      installation: { windows: `${local.windows}\\Programs\\Tavolin`, linux: join(local.linux, 'Programs/Tavolin') },
      donnees: join(local.linux, 'Elvarin/Tavolin'),
      menu: join(roaming.linux, 'Microsoft/Windows/Start Menu/Programs/Tavolin.lnk'),
      bureau: join(profil.linux, 'Desktop/Tavolin.lnk'),
    };
  });
  after(async () => {
    await wine?.fermer();
    if (maison) rmSync(maison, { recursive: true, force: true, maxRetries: 10 });
  });

  test('le programme d\'installation et l\'exécutable portent la version du package.json', () => {
    const [majeur, mineur, correctif] = VERSION.split('.').map(Number);
    for (const fichier of [SETUP, EXECUTABLE_WINDOWS]) {
      const versions = lirePE(fichier).ressources.get(RT_VERSION);
      const [octets] = [...versions.get(1).values()];
      const racine = lireVersion(octets);
      const chaines = racine.enfants.find((e) => e.cle === 'StringFileInfo').enfants[0].enfants;
      const valeurs = Object.fromEntries(chaines.map((c) => [c.cle, c.valeur]));
      assert.equal(valeurs.ProductVersion, VERSION, fichier);
      assert.equal(valeurs.FileVersion, VERSION, fichier);
      assert.equal(valeurs.ProductName, 'Tavolin');
      assert.equal(valeurs.CompanyName, 'Elvarin');
      const mot = (i) => racine.valeur.readUInt32LE(4 * i);
      assert.deepEqual([mot(2), mot(3), mot(4), mot(5)], [
        (majeur << 16) | mineur, correctif << 16, (majeur << 16) | mineur, correctif << 16,
      ], fichier);
    }
  });

  test('/S installe pour l\'utilisateur seul, sans question : programme, raccourcis, entrée de désinstallation', async () => {
    const r = await wineDe(SETUP, '/S');
    assert.equal(r.code, 0, r.stderr);

    const { installation } = chemins;
    assert.deepEqual(readdirSync(installation.linux).sort(), [DESINSTALLEUR, EXE]);
    assert.ok(readFileSync(join(installation.linux, EXE)).equals(readFileSync(EXECUTABLE_WINDOWS)));

    for (const raccourci of [chemins.menu, chemins.bureau]) {
      assert.ok(existsSync(raccourci), raccourci);
      const octets = readFileSync(raccourci);
      const cible = `${installation.windows}\\${EXE}`;
      assert.ok(
        octets.includes(Buffer.from(cible, 'latin1')) || octets.includes(Buffer.from(cible, 'utf16le')),
        `${raccourci} ne mène pas à ${cible}`,
      );
    }

    const valeurs = await entree();
    assert.ok(valeurs, `pas de clé ${CLE}`);
    const texte = (nom) => valeurs[nom]?.valeur;
    assert.equal(texte('DisplayName'), 'Tavolin');
    assert.equal(texte('DisplayVersion'), VERSION);
    assert.equal(texte('Publisher'), 'Elvarin');
    assert.equal(texte('DisplayIcon'), `${installation.windows}\\${EXE},0`);
    assert.equal(texte('InstallLocation'), installation.windows);
    assert.equal(texte('UninstallString'), `"${installation.windows}\\${DESINSTALLEUR}"`);
    assert.equal(texte('QuietUninstallString'), `"${installation.windows}\\${DESINSTALLEUR}" /S`);
    assert.equal(valeurs.EstimatedSize.type, 'REG_DWORD');
    const ko = Number(texte('EstimatedSize'));
    const octets = readdirSync(installation.linux).reduce((n, f) => n + readFileSync(join(installation.linux, f)).length, 0);
    assert.ok(Math.abs(ko - octets / 1024) <= 8, `taille ${ko} Ko pour ${octets} octets`);
    // Nothing written where an administrator's install would go.
    assert.equal((await wineDe('reg', 'query', CLE.replace('HKCU', 'HKLM'))).code !== 0, true);
  });

  describe('l\'outil installé, lancé', () => {
    let outil;
    let boite;

    test('sert sa page et, sans composant WebView2, le dit', async () => {
      for (const p of PORTS) assert.equal(await sonde(p), false, `un outil répond déjà sur ${p}`);
      outil = wine.lancer(join(chemins.installation.linux, EXE));
      const port = await quand(async () => {
        for (const p of PORTS) if (await sonde(p)) return p;
        return null;
      }, 'la sonde de l\'outil installé');
      const r = await fetch(`http://127.0.0.1:${port}/`);
      assert.equal(r.status, 200);
      assert.ok(Buffer.from(await r.arrayBuffer()).equals(PAGE), 'la page servie est celle de la construction');
      boite = await nouvelleFenetre('^Tavolin$', []);
    });

    test('tant qu\'il tourne, la désinstallation et la réinstallation silencieuses renoncent sans rien toucher', async () => {
      const { installation } = chemins;
      // _?= keeps the uninstaller in place, so that its own exit status is seen.
      const d = await wineDe(join(installation.linux, DESINSTALLEUR), '/S', `_?=${installation.windows}`);
      assert.equal(d.code, 2);
      const i = await wineDe(SETUP, '/S');
      assert.equal(i.code, 2);
      assert.deepEqual(readdirSync(installation.linux).sort(), [DESINSTALLEUR, EXE]);
      assert.ok(existsSync(chemins.menu));
      assert.ok(await entree());
    });

    test('la boîte fermée, l\'outil s\'arrête', async () => {
      await valider(boite);
      assert.deepEqual(await outil.fin, { code: 0, signal: null });
    });
  });

  test('/S désinstalle : programme, raccourcis et entrée partent, le dossier de données reste', async () => {
    // The tool made its data folder at start; the user's quotes live there.
    assert.ok(existsSync(chemins.donnees), chemins.donnees);
    const devis = join(chemins.donnees, 'relances.json');
    mkdirSync(chemins.donnees, { recursive: true });
    writeFileSync(devis, '{"devis":[]}');

    const r = await wineDe(join(chemins.installation.linux, DESINSTALLEUR), '/S');
    assert.equal(r.code, 0, r.stderr);
    // The uninstaller hands over to a copy of itself in the temporary folder, so
    // that it can remove its own file, and returns at once.
    await quand(async () => !existsSync(chemins.installation.linux) && !(await entree()), 'la désinstallation');
    assert.ok(!existsSync(chemins.menu), chemins.menu);
    assert.ok(!existsSync(chemins.bureau), chemins.bureau);
    assert.equal(readFileSync(devis, 'utf8'), '{"devis":[]}');
  });

  describe('avec ses fenêtres', () => {
    let outil;

    test("l'installation signale le composant WebView2 absent avant de finir, puis ouvre Tavolin", async () => {
      const setup = wine.lancer(SETUP);
      const fenetre = await nouvelleFenetre('^Installation de Tavolin', []);
      await attendre(2000); // the page's buttons exist once the window has drawn
      await valider(fenetre); // « Installer », the desktop shortcut ticked
      // The message box shares the setup's title.
      const boite = await nouvelleFenetre('^Installation de Tavolin', [fenetre]);
      assert.ok(existsSync(join(chemins.installation.linux, EXE)), 'installé avant le message');
      const avant = wine.ouvertes().length;
      await valider(boite); // « Oui » : la page de Microsoft
      await quand(() => wine.ouvertes().length > avant, 'la page du composant');
      assert.deepEqual(wine.ouvertes().slice(avant), [PAGE_WEBVIEW2]);
      await attendre(1000);
      await valider(fenetre); // « Fermer », « Ouvrir Tavolin » coché
      assert.deepEqual(await setup.fin, { code: 0, signal: null });
      outil = await nouvelleFenetre('^Tavolin$', []); // the tool's own missing-runtime box
    });

    test('la désinstallation, Tavolin ouvert, demande de le fermer ; Annuler la laisse sans rien toucher', async () => {
      const { installation } = chemins;
      const desinstallation = wine.lancer(join(installation.linux, DESINSTALLEUR), `_?=${installation.windows}`);
      const boite = await nouvelleFenetre('sinstallation de Tavolin', []);
      await executer('xdotool', ['key', '--window', boite, 'Escape']);
      assert.deepEqual(await desinstallation.fin, { code: 2, signal: null });
      assert.deepEqual(readdirSync(installation.linux).sort(), [DESINSTALLEUR, EXE]);
      assert.ok(await entree());
      await valider(outil);
    });
  });
});
