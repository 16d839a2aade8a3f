// Importing a CSV file in the tool's own window (WebKitGTK), as a user does:
// "Fichier", the import, "Choisir un fichier…" and the file picked in the
// system's chooser, then "Importer", timed from that click (XTest) to the
// changed picture of the page's title under the window's veil, which changes
// only when the window goes once the import is done (geste.c); a round counts
// only when the file on disk then holds every row. 3,000 and 20,000 rows, each
// round on a fresh tool with no quote. The floor, alternated in a bare window
// of the same engine and size: the same click, on which the record the import
// left is saved once (serialised, handed to the window, written whole to its
// file), the same number of rows that the tool draws are drawn and the window
// goes, timed to the same changed title. Then a file
// over the tool's limit of rows: from the choice in the chooser to the refusal
// on screen, against the same steps with a file one row over the limit. Medians of TOURS
// (at least 5). Figures only; nothing fails on time.
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { choisirDansSelecteur, cliquer, faussesApplications, fermer, touche } from '../tests/e2e/bureau.mjs';
import { RACINE } from '../tests/outils/hote.mjs';
import { serveurEssai } from '../tests/kit/serveur-essai.mjs';
import { csv, ligne, recordVide, tailles, TOURS } from './outils/donnees.mjs';
import { medianeMesuree } from './outils/mesures.mjs';
import { attendre, attendreRecord, compiler, WEBKIT_NU, dessus, geste, maison, ouvrirBanc, ouvrirOutil } from './outils/vraie-fenetre.mjs';

const TAILLES = tailles([3000, 20000]).filter((n) => n <= 20000);
const TROP = 50000;
// The bottom of the window, where the refusal's message shows.
const BAS = { x: 240, y: 770, l: 800, h: 90 };
const atelier = mkdtempSync(join(tmpdir(), 'tavolin-banc-import-'));
const programmeGeste = compiler(atelier, 'geste.c');
const programmeBanc = compiler(atelier, WEBKIT_NU);
const SCRIPT = readFileSync(join(RACINE, 'bench/outils/banc-page.mjs'), 'utf8');
// The rows the tool draws of its quote list at once.
const LIGNES = Number(readFileSync(join(RACINE, 'outils/relances/rendu.js'), 'utf8').match(/PAGE_DEVIS = (\d+)/)[1]);
// The most rows an import takes.
const LIGNES_MAX = Number(readFileSync(join(RACINE, 'outils/relances/fichiers.js'), 'utf8').match(/LIGNES_MAX = (\d+)/)[1]);
const fausses = faussesApplications();
process.env.PATH = fausses.chemin;
const vide = JSON.stringify(recordVide());

// The bare windows load the built page from a loopback server of their own.
const serveur = await serveurEssai(readFileSync(join(RACINE, 'build/page/index.html'), 'utf8'));

const fichiers = {};
for (const n of [...TAILLES, TROP, LIGNES_MAX + 1]) {
  fichiers[n] = join(atelier, `devis-${n}.csv`);
  writeFileSync(fichiers[n], csv(n));
}

// A fresh tool with no quote, its import window open on the chosen file.
async function preparer(home, p, chemin) {
  maison(home, vide);
  const outil = await ouvrirOutil(home, { PATH: fausses.chemin }, false);
  await dessus(outil.id);
  cliquer(outil.id, p.menu.x, p.menu.y);
  await attendre(500);
  // The menu opens on its first entry, the import.
  touche(outil.id, 'Return');
  await attendre(800);
  const t = await choisirDansSelecteur(() => cliquer(outil.id, p.fichier.x, p.fichier.y), chemin);
  return { outil, t };
}

async function finir(outil) {
  fermer(outil.id);
  await Promise.race([outil.hote.fin, attendre(30000)]);
  await outil.hote.arreter();
}

const resultats = {};
let bancPositions;
try {
  for (const n of TAILLES) {
    const r = { outil: [], plancher: [] };
    let banc;
    try {
      for (let i = 0; i < TOURS; i++) {
        const home = join(atelier, `home-${n}-${i}`);
        if (!bancPositions) {
          // The positions first, from a bare window on the empty record.
          const b = await ouvrirBancImport(null);
          bancPositions = b.p;
          await b.banc.fermer();
        }
        const p = bancPositions;
        const { outil } = await preparer(home, p, fichiers[n]);
        try {
          await attendre(n > 5000 ? 8000 : 3000);
          const [t] = geste(programmeGeste, outil.id, p.go, p.titre, 1, 'clic');
          const complet = await attendreRecord(home, (x) => x?.devis?.length === n, 60000);
          r.outil.push(complet ? t : NaN);
        } finally {
          await finir(outil);
        }
        if (!banc) {
          // The floor's window holds the record this import left.
          const b = await ouvrirBancImport(readFileSync(join(home, '.local/share/Elvarin/Tavolin/relances.json'), 'utf8'));
          banc = b.banc;
        } else {
          // Its import window, closed by the last round, open again on the file.
          touche(banc.id, 'F8');
          await banc.titre(`cible-${i + 1} `);
        }
        await dessus(banc.id);
        const [f] = geste(programmeGeste, banc.id, p.go, p.titre, 1, 'clic');
        r.plancher.push(f);
        rmSync(home, { recursive: true, force: true });
      }
    } finally {
      await banc?.fermer();
    }
    resultats[n] = { outil: medianeMesuree(r.outil, `import de ${n}`), plancher: medianeMesuree(r.plancher, `plancher de l'import de ${n}`) };
  }

  // The oversized file: from its choice to the refusal on screen, where the
  // window answers "Importer" again; the floor, the same steps with a file one row over the limit.
  const trop = { outil: [], plancher: [] };
  for (let i = 0; i < TOURS; i++) {
    for (const [cle, chemin] of [['outil', fichiers[TROP]], ['plancher', fichiers[LIGNES_MAX + 1]]]) {
      const home = join(atelier, `home-trop-${i}`);
      const { outil, t } = await preparer(home, bancPositions, chemin);
      try {
        const [c] = geste(programmeGeste, outil.id, bancPositions.goRefus, BAS, 1, 'clic', 200);
        trop[cle].push(Number.isNaN(c) ? NaN : performance.now() - t);
      } finally {
        await finir(outil);
        rmSync(home, { recursive: true, force: true });
      }
    }
  }
  resultats.trop = { outil: medianeMesuree(trop.outil, 'fichier trop long'), plancher: medianeMesuree(trop.plancher, 'fichier juste trop long') };
} finally {
  await serveur.fermer();
  rmSync(atelier, { recursive: true, force: true });
}


// A bare window on the empty record (or, with `resultat`, holding the record
// the import left for the floor), its import window open: where its parts are.
async function ouvrirBancImport(resultat) {
  const premier = fichiers[TAILLES[0]];
  const apercu = { nom: basename(premier), taille: statSync(premier).size, texte: readFileSync(premier, 'utf8') };
  const script = `const TEXTE = ${JSON.stringify(vide)};\nconst RESULTAT = ${JSON.stringify(resultat)};\nconst LIGNES = ${LIGNES};\n`
    + `const APERCU = ${JSON.stringify(apercu)};\n${SCRIPT}`;
  const banc = await ouvrirBanc(programmeBanc, serveur.url, script, mkdtempSync(join(atelier, 'banc-')));
  await banc.titre('pret');
  touche(banc.id, 'F8');
  const p = JSON.parse(await banc.titre('cible-1 '));
  return { banc, p };
}

console.log(`Import d'un fichier CSV dans la fenêtre de l'outil (WebKitGTK), sur un outil sans devis ; du clic sur`
  + ` « Importer » à l'image changée, médianes de ${TOURS}, alternées`);
for (const n of TAILLES) {
  ligne(`import de ${n.toLocaleString('fr-FR')} lignes`, resultats[n].outil, resultats[n].plancher,
    `fenêtre nue : le résultat sauvé une fois + ${LIGNES} lignes dessinées + la fenêtre fermée`);
}
ligne(`fichier de ${TROP.toLocaleString('fr-FR')} lignes : du choix au refus`, resultats.trop.outil, resultats.trop.plancher,
  `les mêmes gestes, un fichier de ${(LIGNES_MAX + 1).toLocaleString('fr-FR')} lignes`);
