// The Debian package as a Debian user gets it: its control fields and files,
// lintian's verdict, then installed with dpkg -i on this machine, the installed
// tool started, and removed with dpkg -r. The package goes whatever happens.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gunzipSync } from 'node:zlib';
import { demarrerHote } from '../outils/hote.mjs';
import { fenetres } from '../windows/wine.mjs';
import { ARCHITECTURE, PAGE, PAQUET_DEB, VERSION, lancer } from './paquets.mjs';

const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
const NOM = 'elvarin-tavolin';
const ICONES = [16, 32, 48, 64, 128, 256].map((c) => `/usr/share/icons/hicolor/${c}x${c}/apps/${NOM}.png`);
const FICHIERS = [
  `/usr/bin/${NOM}`,
  `/usr/share/applications/${NOM}.desktop`,
  `/usr/share/doc/${NOM}/changelog.gz`,
  `/usr/share/doc/${NOM}/copyright`,
  ...ICONES,
  `/usr/share/icons/hicolor/scalable/apps/${NOM}.svg`,
  `/usr/share/man/man1/${NOM}.1.gz`,
].sort();

// dpkg waits for nobody: another install on the machine holds its lock for a
// while, so try again until it is free.
async function dpkg(...args) {
  for (let essai = 0; ; essai++) {
    const r = await lancer('dpkg', args);
    if (r.code !== 0 && essai < 300 && /lock/i.test(r.stderr)) {
      await attendre(1000);
      continue;
    }
    return r;
  }
}

async function etat() {
  const r = await lancer('dpkg-query', ['-W', '-f', '${Status} ${Version}', NOM]); // eslint-disable-line no-template-curly-in-string
  return r.code === 0 ? r.stdout : 'absent';
}

describe('paquet Debian', () => {
  before(() => assert.ok(existsSync(PAQUET_DEB), `${PAQUET_DEB} : lancez make paquets`));

  test('champs de contrôle : nom, version du package.json, dépendances trouvées par dpkg-shlibdeps', async () => {
    const { stdout } = await lancer('dpkg-deb', ['--field', PAQUET_DEB]);
    const champs = Object.fromEntries(
      stdout.split('\n').filter((l) => /^\S+: /.test(l)).map((l) => [l.slice(0, l.indexOf(':')), l.slice(l.indexOf(':') + 2)]),
    );
    assert.equal(champs.Package, NOM);
    assert.equal(champs.Version, VERSION);
    assert.equal(champs.Architecture, ARCHITECTURE);
    assert.match(champs.Maintainer, /^Elvarin <[^@\s]+@[^@\s]+>$/);
    const dependances = champs.Depends.split(', ');
    // The libraries the executable links, each with the least version its symbols need.
    for (const bibliotheque of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libglib2.0-0', 'libc6', 'libstdc++6']) {
      assert.ok(
        dependances.some((d) => d.startsWith(`${bibliotheque} (>= `)),
        `${bibliotheque} manque dans « ${champs.Depends} »`,
      );
    }
    assert.ok(dependances.includes('xdg-utils'), 'xdg-open ouvre les liens');
  });

  test("fichiers : l'exécutable dans /usr/bin, l'entrée de menu, les icônes, la doc et le manuel, à root", async () => {
    const { stdout } = await lancer('dpkg-deb', ['--contents', PAQUET_DEB]);
    const lignes = stdout.split('\n').filter(Boolean).map((l) => l.split(/\s+/));
    const fichiers = lignes.filter(([droits]) => droits.startsWith('-'));
    assert.deepEqual(fichiers.map((l) => l[5].slice(1)).sort(), FICHIERS);
    for (const [droits, proprietaire, , , , chemin] of lignes) {
      assert.equal(proprietaire, 'root/root', chemin);
      const attendu = droits.startsWith('d') || chemin === `./usr/bin/${NOM}` ? 'rwxr-xr-x' : 'rw-r--r--';
      assert.equal(droits.slice(1), attendu, chemin);
    }
  });

  test('le changelog du paquet commence par sa version', async () => {
    const dossier = mkdtempSync(join(tmpdir(), 'tavolin-deb-'));
    try {
      await lancer('dpkg-deb', ['--extract', PAQUET_DEB, dossier]);
      const changelog = gunzipSync(readFileSync(join(dossier, `usr/share/doc/${NOM}/changelog.gz`))).toString('utf8');
      assert.equal(changelog.split('\n')[0].match(/^\S+ \(([^)]+)\)/)?.[1], VERSION);
    } finally {
      rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
    }
  });

  test('lintian ne trouve aucune erreur', async () => {
    const r = await lancer('lintian', ['--fail-on', 'error', PAQUET_DEB]);
    assert.equal(r.code, 0, r.stdout + r.stderr);
    assert.doesNotMatch(r.stdout, /^E: /m);
  });

  describe('installé avec dpkg -i, puis retiré avec dpkg -r', { skip: process.getuid() !== 0 && 'dpkg -i demande root' }, () => {
    let retire = false;
    before(async () => {
      const r = await dpkg('-i', PAQUET_DEB);
      assert.equal(r.code, 0, r.stdout + r.stderr);
    });
    after(async () => {
      if (!retire) await dpkg('-r', NOM);
    });

    test("le paquet est installé et chaque fichier est à sa place", async () => {
      assert.equal(await etat(), `install ok installed ${VERSION}`);
      for (const f of FICHIERS) assert.ok(existsSync(f), f);
      const { stdout } = await lancer('man', ['-w', NOM]);
      assert.equal(stdout.trim(), `/usr/share/man/man1/${NOM}.1.gz`);
    });

    test("l'entrée de menu est valide et lance la commande installée, avec son icône", async () => {
      const entree = `/usr/share/applications/${NOM}.desktop`;
      const r = await lancer('desktop-file-validate', [entree]);
      assert.equal(r.code, 0, r.stdout + r.stderr);
      assert.equal(r.stdout + r.stderr, '');
      const { stdout } = await lancer('sh', ['-c', `command -v "$(sed -n 's/^Exec=//p' ${entree})"`]);
      assert.equal(stdout.trim(), `/usr/bin/${NOM}`);
    });

    test("l'exécutable installé ouvre sa fenêtre et sert sa page", async () => {
      const hote = await demarrerHote({ executable: `/usr/bin/${NOM}` });
      try {
        const r = await fetch(hote.url);
        assert.equal(r.status, 200);
        assert.equal(r.headers.get('content-type'), 'text/html; charset=utf-8');
        assert.ok(Buffer.from(await r.arrayBuffer()).equals(PAGE), 'la page servie est celle de la construction');
        for (let essai = 0; essai < 200 && (await fenetres('^Tavolin · Elvarin$')).length === 0; essai++) await attendre(50);
        assert.equal((await fenetres('^Tavolin · Elvarin$')).length, 1);
      } finally {
        await hote.arreter();
      }
    });

    test('dpkg -r retire tout ce que le paquet a posé', async () => {
      const r = await dpkg('-r', NOM);
      assert.equal(r.code, 0, r.stdout + r.stderr);
      retire = true;
      assert.match(await etat(), /^(absent|\S+ ok not-installed)/);
      for (const f of FICHIERS) assert.ok(!existsSync(f), `${f} est resté`);
    });
  });
});
