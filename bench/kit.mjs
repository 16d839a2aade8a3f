// Page kit figures: reading a 10,000-row CSV import into records, and
// formatting 10,000 amounts, each beside a baseline run in the same process.
// Prints figures only; nothing here passes or fails on time.
import { performance } from 'node:perf_hooks';
import { csv } from '../outils/commun/csv.js';
import { euros } from '../outils/commun/nombres.js';
import { mediane } from './outils/mesures.mjs';

const LIGNES = 10000;
const TOURS = 7;

// Median milliseconds of `TOURS` runs after one warm-up run.
function mesurer(faire) {
  faire();
  const mesures = [];
  for (let i = 0; i < TOURS; i++) {
    const debut = performance.now();
    faire();
    mesures.push(performance.now() - debut);
  }
  return mediane(mesures);
}

function fichierCsv() {
  const lignes = ["\ufeffClient;N° du devis;Objet;Montant TTC (€);Date d'envoi;E-mail;Téléphone;Canal"];
  for (let i = 0; i < LIGNES; i++) {
    const objet = i % 7 === 0 ? `"Réfection; toiture ""lot ${i}"""` : `Peinture séjour ${i}`;
    lignes.push([`Client ${i}`, `D-${2026}-${i}`, objet, `${(i * 37.5).toFixed(2).replace('.', ',')}`,
      `${String(1 + (i % 28)).padStart(2, '0')}/10/2026`, `client${i}@exemple.fr`, '06 12 34 56 78',
      i % 3 ? 'e-mail' : 'SMS'].join(';'));
  }
  return lignes.join('\r\n');
}

function ligne(nom, ms, n, base) {
  const debit = Math.round((n / ms) * 1000).toLocaleString('fr-FR');
  const rapport = base ? `  ×${(ms / base).toFixed(2)} de la base` : '';
  console.log(`${nom.padEnd(46)} ${ms.toFixed(2).padStart(9)} ms  ${debit.padStart(12)} /s${rapport}`);
}

const texte = fichierCsv();
let records = 0;
const base = mesurer(() => { csv.lire(texte); });
const objets = mesurer(() => { records = csv.objets(texte).length; });
console.log(`CSV : ${LIGNES.toLocaleString('fr-FR')} lignes, ${(texte.length / 1024).toFixed(0)} Kio, ${records} fiches`);
ligne('csv.lire (base : lignes et champs)', base, LIGNES);
ligne('csv.objets (fiches aux en-têtes repliés)', objets, LIGNES, base);

const montants = Array.from({ length: LIGNES }, (_, i) => i * 123.45 + 0.5);
const unSeul = mesurer(() => { for (const m of montants) euros(m, false); });
const avecCentimes = mesurer(() => { for (const m of montants) euros(m); });
const chaqueFois = mesurer(() => {
  for (const m of montants) {
    new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'EUR', maximumFractionDigits: 0 }).format(m);
  }
});
console.log(`Montants : ${LIGNES.toLocaleString('fr-FR')} mises en forme`);
ligne('euros sans centimes (formateur fait une fois)', unSeul, LIGNES);
ligne('euros avec centimes', avecCentimes, LIGNES, unSeul);
ligne('base : un formateur neuf par montant', chaqueFois, LIGNES, unSeul);
