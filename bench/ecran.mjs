// The screen with 5,000 quotes: one full redraw (`rendre`) and one keystroke in a
// message (the save of the whole state included), in Debian's Chromium.
// Prints figures, with the same measures on 50 quotes as the baseline.
import { createServer } from 'node:http';
import { resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSync } from 'esbuild';
import { chromium } from 'playwright-core';
import { assembler } from '../scripts/assembler-page.mjs';
import { mediane } from './outils/mesures.mjs';

const racine = resolve(dirname(fileURLToPath(import.meta.url)), '..');

// The real page, whose tool script is swapped for one that hands the bench the
// state and the screen instead of starting the tool.
const entree = `
import { remplacerEtat, sauver } from './outils/relances/etat.js';
import { rendre } from './outils/relances/rendu.js';
import { brancherSaisie } from './outils/relances/saisie.js';
window.banc = { remplacerEtat, sauver, rendre, brancherSaisie };`;
const banc = buildSync({
  stdin: { contents: entree, resolveDir: racine }, bundle: true, format: 'iife', target: 'es2020', write: false,
}).outputFiles[0].text.replace(/<\/(script)/gi, '<\\/$1');
const morceaux = assembler().split('<script>');
morceaux[morceaux.length - 1] = `\n"use strict";${banc}</script>\n</body>\n</html>\n`;
const page = morceaux.join('<script>');

const serveur = createServer((q, r) => {
  r.writeHead(q.url === '/' ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
  r.end(q.url === '/' ? page : '');
}).listen(0, '127.0.0.1');
await new Promise((r) => serveur.once('listening', r));

const navigateur = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const contexte = await navigateur.newContext({ viewport: { width: 1280, height: 860 }, locale: 'fr-FR', timezoneId: 'Europe/Paris' });
const onglet = await contexte.newPage();
await onglet.goto(`http://127.0.0.1:${serveur.address().port}/`);

// A tradesperson's year, many times over: every status, follow-ups, answers,
// a long journal, a handful of prepared items, and the list showing every quote.
function installer(n) {
  return onglet.evaluate((n) => {
    const J = Elv.aujourdhui();
    const statuts = ['attente', 'attente', 'attente', 'accepte', 'refuse', 'rappeler', 'classe'];
    const devis = Array.from({ length: n }, (_, i) => {
      const dateEnvoi = Elv.ajouterJours(J, -(i % 365));
      const statut = statuts[i % statuts.length];
      return {
        id: `d${i}`, numero: `D-2026-${i}`, client: `Client ${i} & fils`, objet: `Travaux n° ${i}`, montant: 500 + (i % 97) * 37.5,
        dateEnvoi, email: `c${i}@example.com`, tel: '', canal: 'email', statut,
        relances: i % 3 ? [{ n: 1, jour: dateEnvoi, heure: '08:30', canal: 'email' }] : [],
        ...(statut !== 'attente' ? { reponse: { jour: Elv.ajouterJours(J, -(i % 40)) } } : {}),
      };
    });
    const texte = 'Bonjour,\n\nJe me permets de revenir vers vous au sujet du devis envoyé. Avez-vous eu le temps d\'y jeter un œil ?\n\nBonne journée,\nJean';
    const aValider = Array.from({ length: Math.min(30, n) }, (_, i) => ({
      id: `v-d${i}-1`, type: i % 6 === 5 ? 'classer' : 'relance', devisId: `d${i}`, n: 1, texte, canal: 'email', jour: J, j: 6,
    }));
    const journal = Array.from({ length: n }, (_, i) => ({ jour: J, heure: '08:00', type: 'boucle', html: true, texte: `<b>Passage</b> : ligne ${i}.` }));
    banc.remplacerEtat({
      version: 1, exemple: false, reglages: { signature: 'Jean', r1: 5, r2: 12, arret: 20 }, decalage: 0,
      derniereBoucle: J, filtre: 'tous', devis, aValider, journal,
    });
    if (!window.brancheBanc) { banc.brancherSaisie(); window.brancheBanc = true; }
  }, n);
}

// Median time of one full redraw, layout included (the message areas are sized in it).
async function redessin(n, tours) {
  await installer(n);
  return mediane(await onglet.evaluate((tours) => {
    const t = [];
    for (let i = 0; i < tours; i++) {
      const d = performance.now();
      banc.rendre();
      document.body.getBoundingClientRect(); // the layout belongs to the redraw
      t.push(performance.now() - d);
    }
    return t;
  }, tours));
}

// Median time the page spends on one real keystroke in a message, from the first
// input listener to the last (the tool's: the save and the sizing).
async function frappe(n, tours) {
  await installer(n);
  await onglet.evaluate(() => {
    banc.rendre();
    window.durees = [];
    window.addEventListener('input', () => { window.debut = performance.now(); }, true);
    window.addEventListener('input', () => { window.durees.push(performance.now() - window.debut); });
  });
  await onglet.focus('textarea.message');
  for (let i = 0; i < tours; i++) await onglet.keyboard.press('x');
  const taille = await onglet.evaluate(() => localStorage.getItem('elvarin.relances').length);
  // The save alone, to tell it from the sizing of the area.
  const sauver = mediane(await onglet.evaluate((tours) => Array.from({ length: tours }, () => {
    const d = performance.now();
    banc.sauver();
    return performance.now() - d;
  }), tours));
  return { ms: mediane(await onglet.evaluate(() => window.durees)), sauver, taille };
}

const base = { rendre: await redessin(50, 10), frappe: await frappe(50, 10) };
const grand = { rendre: await redessin(5000, 10), frappe: await frappe(5000, 10) };
await navigateur.close();
serveur.close();

const ms = (x) => `${x.toFixed(2)} ms`;
console.log('Écran, 5 000 devis (médianes ; base : 50 devis dans le même navigateur)');
console.log(`  rendre complet   : ${ms(grand.rendre)}   (base ${ms(base.rendre)}, ×${(grand.rendre / base.rendre).toFixed(1)})`);
console.log(`  frappe + sauver  : ${ms(grand.frappe.ms)}   (base ${ms(base.frappe.ms)}, ×${(grand.frappe.ms / base.frappe.ms).toFixed(1)}) `);
console.log(`    dont sauver     : ${ms(grand.frappe.sauver)}   (base ${ms(base.frappe.sauver)}) ; état sauvé ${(grand.frappe.taille / 1024).toFixed(0)} Kio`);
