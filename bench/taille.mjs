// Sizes: each executable against its floor, and the page against what it must
// carry. The floor (plancher-taille.c) is built here, in the same run, with the
// same compiler, libraries and release options, and carries the same files
// (the page and the readers) as the executable; it serves them on loopback and
// shows the page in a window. The page's floor is its fonts' WOFF2 bytes plus
// its scripts and styles as esbuild minifies them. Sizes do not vary from run
// to run: one measure each.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { transformSync } from 'esbuild';
import { EXECUTABLE, RACINE } from '../tests/outils/hote.mjs';
import { ACTIFS } from '../scripts/actifs.mjs';

const BUILD = dirname(EXECUTABLE);
const DOSSIER = join(BUILD, 'taille');
const SOURCE = join(RACINE, 'bench/plancher-taille.c');
// The release options of the executable, which let the link drop what is not called.
const SECTIONS = ['-ffunction-sections', '-fdata-sections', '-Wl,--gc-sections'];
mkdirSync(DOSSIER, { recursive: true });

const ko = (n) => `${(n / 1024).toFixed(0).padStart(6)} Kio`;
function ligne(nom, taille, plancher, note = '') {
  console.log(`${nom.padEnd(34)} ${ko(taille)}   plancher ${ko(plancher)}   ×${(taille / plancher).toFixed(2)}${note}`);
}

// The files the executable serves, in the X-macro form the floor includes.
function listeActifs(dossierPage) {
  const fichiers = [['/', 'text/html; charset=utf-8', join(dossierPage, 'index.html')],
    ...ACTIFS.map(([chemin, , type]) => [`/${chemin}`, type, join(dossierPage, chemin)])];
  const h = join(DOSSIER, `actifs-${dossierPage === join(BUILD, 'page') ? 'linux' : 'windows'}.h`);
  writeFileSync(h, fichiers.map(([chemin, type, f], i) =>
    `ACTIF(actif_${i}, ${JSON.stringify(chemin)}, ${JSON.stringify(type)}, ${JSON.stringify(f)})`).join('\n') + '\n');
  const embarques = fichiers.reduce((n, [, , f]) => n + statSync(f).size, 0);
  return { h, embarques };
}

function executables() {
  const { h, embarques } = listeActifs(join(BUILD, 'page'));
  const plancher = join(DOSSIER, 'plancher-linux');
  const webkit = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0', 'webkit2gtk-4.1'], { encoding: 'utf8' });
  execFileSync('cc', ['-O2', '-s', ...SECTIONS, '-Wall', '-Wextra', '-pthread', `-DACTIFS="${h}"`, '-o', plancher, SOURCE,
    ...webkit.trim().split(/\s+/)]);
  const exe = statSync(EXECUTABLE).size;
  const min = statSync(plancher).size;
  console.log(`Exécutables (fichiers servis embarqués : ${ko(embarques).trim()})`);
  ligne('Linux, elvarin-tavolin', exe, min, `   (code seul : ${ko(exe - embarques).trim()} pour ${ko(min - embarques).trim()})`);

  const exeWin = join(BUILD, 'windows/elvarin-tavolin.exe');
  const sdk = join(BUILD, 'windows/deps/webview2');
  if (!existsSync(exeWin) || !existsSync(join(sdk, 'libWebView2LoaderStatic.a'))) {
    console.log('Windows : pas de version construite (make windows)');
    return;
  }
  const win = listeActifs(join(BUILD, 'windows/page'));
  const plancherWin = join(DOSSIER, 'plancher-windows.exe');
  const chargeur = join(DOSSIER, 'chargeur_msvc.o');
  execFileSync('x86_64-w64-mingw32-g++-posix', ['-O2', '-c', '-DUNICODE', '-D_UNICODE', '-DWIN32_LEAN_AND_MEAN',
    '-DNOMINMAX', '-o', chargeur, join(RACINE, 'host/plateforme/windows/chargeur_msvc.cpp')]);
  execFileSync('x86_64-w64-mingw32-g++-posix', ['-O2', '-s', '-w', ...SECTIONS, '-mwindows', '-static', '-static-libgcc',
    '-static-libstdc++', '-x', 'c', `-DACTIFS="${win.h}"`, `-I${join(sdk, 'include')}`, '-o', plancherWin, SOURCE,
    '-x', 'none', chargeur, join(sdk, 'libWebView2LoaderStatic.a'), '-lole32', '-ladvapi32', '-luser32',
    '-lversion', '-lws2_32']);
  const exeW = statSync(exeWin).size;
  const minW = statSync(plancherWin).size;
  ligne('Windows, elvarin-tavolin.exe', exeW, minW,
    `   (code seul : ${ko(exeW - win.embarques).trim()} pour ${ko(minW - win.embarques).trim()})`);
}

// What the page must carry: its fonts as WOFF2, its scripts and styles minified.
function page() {
  const html = readFileSync(join(BUILD, 'page/index.html'), 'utf8');
  let polices = 0;
  const sansPolices = html.replace(/url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\)/g, (tout, b64) => {
    polices += Buffer.from(b64, 'base64').length;
    return 'url()';
  });
  let scripts = 0;
  for (const [, js] of sansPolices.matchAll(/<script>([\s\S]*?)<\/script>/g)) {
    scripts += Buffer.byteLength(transformSync(js, { minify: true, target: 'es2020' }).code);
  }
  let styles = 0;
  for (const [, css] of sansPolices.matchAll(/<style>([\s\S]*?)<\/style>/g)) {
    styles += Buffer.byteLength(transformSync(css, { loader: 'css', minify: true }).code);
  }
  const taille = Buffer.byteLength(html);
  console.log(`Page : polices WOFF2 ${ko(polices).trim()}, scripts minifiés ${ko(scripts).trim()}, `
    + `styles minifiés ${ko(styles).trim()}`);
  ligne('Page, index.html', taille, polices + scripts + styles);
}

executables();
page();
