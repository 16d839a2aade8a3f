// Assembles the one self-contained page document from its template.
// Directives in the template, each alone in an HTML comment:
//   <!--@css chemin-->   the stylesheet minified inline, its woff2 url(...) turned into data URLs
//                        (the handwriting face cut to its glyphs, see polices.mjs)
//   <!--@js chemin-->    the ES module bundled and minified by esbuild into one strict,
//                        immediately-run script
//   <!--@html chemin-->  a markup fragment, as it is
//   <!--@md chemin-->    a Markdown text (the help, also read on its own) as markup
// and {{nom}} anywhere is replaced by the build-time constant of that name.
// Usage: node scripts/assembler-page.mjs [sortie]   (default build/page/index.html)
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync, transformSync } from 'esbuild';
import { marked } from 'marked';
import { octetsPolice } from './polices.mjs';

const racine = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const GABARIT = 'outils/relances/page.html';
const CONSTANTES = JSON.parse(readFileSync(resolve(racine, 'constantes.json'), 'utf8'));
// The engines the page runs in: Chromium (WebView2 on Windows) and WebKitGTK 4.1.
const MOTEURS = ['chrome109', 'safari15'];

function constantes(texte, origine) {
  return texte.replace(/\{\{(\w+)\}\}/g, (tout, nom) => {
    if (!(nom in CONSTANTES)) throw new Error(`${origine} : constante inconnue {{${nom}}}`);
    return CONSTANTES[nom];
  });
}

function feuille(chemin) {
  const fichier = resolve(racine, chemin);
  const css = transformSync(readFileSync(fichier, 'utf8'), { loader: 'css', minify: true, target: MOTEURS }).code;
  return css.trimEnd().replace(/url\(\s*(["']?)([^"')]+\.woff2)\1\s*\)/g, (tout, q, lien) => {
    const octets = octetsPolice(resolve(dirname(fichier), lien));
    return `url(data:font/woff2;base64,${octets.toString('base64')})`;
  });
}

function script(chemin) {
  const r = buildSync({
    entryPoints: [resolve(racine, chemin)],
    absWorkingDir: racine, // the output must not depend on where the build runs
    bundle: true,
    format: 'iife',
    target: 'es2020',
    minify: true,
    charset: 'utf8',
    legalComments: 'none',
    banner: { js: '"use strict";' },
    write: false,
  });
  // A literal "</script" inside the code would end the element early.
  return r.outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
}

export function assembler() {
  // Constants go into the template and its styles and fragments, never into scripts.
  const gabarit = constantes(readFileSync(resolve(racine, GABARIT), 'utf8'), GABARIT);
  return gabarit.replace(/<!--@(css|js|html|md)\s+([^\s]+)\s*-->/g, (tout, genre, chemin) => {
    if (genre === 'css') return `<style>\n${constantes(feuille(chemin), chemin)}\n</style>`;
    if (genre === 'js') return `<script>\n${script(chemin)}</script>`;
    if (genre === 'md') return marked.parse(readFileSync(resolve(racine, chemin), 'utf8')).trimEnd();
    return constantes(readFileSync(resolve(racine, chemin), 'utf8').trimEnd(), chemin);
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const sortie = resolve(process.argv[2] || resolve(racine, 'build/page/index.html'));
  mkdirSync(dirname(sortie), { recursive: true });
  writeFileSync(sortie, assembler());
}
