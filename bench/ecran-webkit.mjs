// The screen in the tool's own window (WebKitGTK, the Linux build): the real
// executable started on a data folder holding 1,000, 5,000 and 20,000 quotes
// all due, driven through the X server: a click on "Accepté", on "Plus tard"
// and on a follow-up's validation, and a keystroke in a message, each timed
// from the input to the first changed picture of the part of the window it
// changes (geste.c). Each round alternates with a round of the floor, made the
// same way in a bare window of the same engine and size holding the same
// record (outils/banc-page.mjs): the same click, which the tool never sees, with
// one row's markup put back and one frame; the same key in the same text box
// with nothing listening. That window also says where each target is, and
// follows the tool's screen by doing each action itself after the round.
// Medians of TOURS (at least 5). Figures only; nothing fails on time.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fermer, faussesApplications, touche } from '../tests/e2e/bureau.mjs';
import { RACINE } from '../tests/outils/hote.mjs';
import { croissance, lignesGestes, record, tailles, TOURS } from './outils/donnees.mjs';
import { medianeMesuree } from './outils/mesures.mjs';
import { attendre, compiler, WEBKIT_NU, dessus, geste, maison, ouvrirBanc, ouvrirOutil } from './outils/vraie-fenetre.mjs';

const TAILLES = tailles([1000, 5000, 20000]);
const CALME_FRAPPE_MS = 1500; // longer than the pause after which typing is written
const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-webkit-'));
const programmeGeste = compiler(atelier, 'geste.c');
const programmeBanc = compiler(atelier, WEBKIT_NU);
const SCRIPT = readFileSync(join(RACINE, 'bench/outils/banc-page.mjs'), 'utf8');
// Nothing leaves this machine: validations hand their link to a stand-in.
const fausses = faussesApplications();
process.env.PATH = fausses.chemin;

// Where the bare window's next target of that key is, once it has followed the tool.
let demandes = 0;
async function cible(banc, cle) {
  touche(banc.id, cle);
  const t = await banc.titre(`cible-${++demandes} `);
  return JSON.parse(t);
}

// The tool's messages show at the bottom of its window, where the bare window
// has none: a target there would be under the validation's message in the
// tool. Both windows are scrolled alike until it is clear of them.
const BAS_LIBRE = 110;
async function cibleLibre(outil, banc, cle, c) {
  for (let essai = 0; essai < 6 && c && c.point.y > 860 - BAS_LIBRE; essai++) {
    await memesTouches([outil.id, banc.id], 'Down', 'Down');
    c = await cible(banc, `shift+${cle}`);
  }
  return c;
}

// TOURS rounds of one click, alternated between the tool and the floor.
async function alterner(outil, banc, cle, genre = 'clic', calme) {
  const r = { outil: [], plancher: [] };
  let c = await cibleLibre(outil, banc, cle, await cible(banc, cle));
  for (let i = 0; i < TOURS && c; i++) {
    await dessus(outil.id);
    r.outil.push(...geste(programmeGeste, outil.id, c.point, c.region, 1, genre, calme));
    await dessus(banc.id);
    r.plancher.push(...geste(programmeGeste, banc.id, c.point, c.region, 1, genre, calme));
    if (genre === 'clic') c = await cibleLibre(outil, banc, cle, await cible(banc, cle));
  }
  return { outil: medianeMesuree(r.outil, cle), plancher: medianeMesuree(r.plancher, `plancher ${cle}`) };
}

// Both windows brought to the same place of the page by the same keys.
async function memesTouches(ids, ...touches) {
  for (const id of ids) {
    await dessus(id);
    for (const t of touches) {
      touche(id, t);
      await attendre(400);
    }
  }
}

const resultats = {};
try {
  for (const n of TAILLES) {
    const texte = JSON.stringify(record(n));
    const home = join(atelier, `home-${n}`);
    maison(home, texte);
    const outil = await ouvrirOutil(home, { PATH: fausses.chemin });
    // The bare window holds the record as the tool holds it after its first
    // pass: read back from the tool's file.
    const vu = readFileSync(join(home, '.local/share/Elvarin/Tavolin/relances.json'), 'utf8');
    demandes = 0; // each bare window counts its answers from one
    const banc = await ouvrirBanc(programmeBanc, outil.hote.url, `const TEXTE = ${JSON.stringify(vu)};\n${SCRIPT}`, join(atelier, `banc-${n}`));
    try {
      await banc.titre('pret');
      const r = {};
      // The quote rows at the end of the page, before any card changes the height above them.
      await memesTouches([outil.id, banc.id], 'End', 'End', 'End', 'End', 'End');
      r.accepte = await alterner(outil, banc, 'F9');
      await memesTouches([outil.id, banc.id], 'Home');
      r.plusTard = await alterner(outil, banc, 'F10');
      r.valider = await alterner(outil, banc, 'F11');
      // Into the first message, its caret at the end.
      const m = await cible(banc, 'F12');
      for (const id of [outil.id, banc.id]) {
        await dessus(id);
        geste(programmeGeste, id, m.point, m.region, 1, 'clic');
        touche(id, 'ctrl+End');
      }
      r.frappe = { outil: [], plancher: [] };
      for (let i = 0; i < TOURS; i++) {
        for (const [cle, id] of [['outil', outil.id], ['plancher', banc.id]]) {
          await dessus(id);
          r.frappe[cle].push(...geste(programmeGeste, id, m.point, m.region, 1, 'touche', CALME_FRAPPE_MS));
        }
      }
      for (const cle of ['outil', 'plancher']) r.frappe[cle] = medianeMesuree(r.frappe[cle], `frappe, ${cle}`);
      resultats[n] = r;
      console.log(`Écran, la fenêtre de l'outil (WebKitGTK), ${n.toLocaleString('fr-FR')} devis tous dus, record de`
        + ` ${(vu.length / 1e6).toFixed(2)} M caractères ; de l'entrée X à l'image changée, médianes de ${TOURS}, alternées avec le plancher`);
      lignesGestes(r, 'fenêtre nue : le balisage d\'une ligne remis + une image', 'fenêtre nue : la même touche, rien à l\'écoute');
    } finally {
      await banc.fermer();
      fermer(outil.id);
      await Promise.race([outil.hote.fin, attendre(30000)]);
      await outil.hote.arreter();
    }
  }
} finally {
  rmSync(atelier, { recursive: true, force: true });
}

croissance(resultats, TAILLES);
