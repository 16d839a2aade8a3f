// The tool's own CSV export, imported again, gives back every quote as it was:
// status, answer, follow-ups, and texts that a spreadsheet or the reading
// would change (formulas, apostrophes, tabs, line ends, edge blanks).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { remettre, journal } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as C from '../../../outils/relances/commandes.js';

const J = '2026-10-12';
const jourAvant = (jour, n) => Elv.ajouterJours(jour, -n);

const caractere = fc.constantFrom(';', '"', '\n', '\r', '\r\n', '\t', "'", '=', '+', '-', '@', ' ', '\u00a0', ',', '|',
  'a', 'Z', '7', 'é', 'Œ', '€', '’', '«', '»', 'ß', '.');
const texte = fc.string({ unit: caractere, maxLength: 10 });
const nonBlanc = texte.filter((t) => t.trim() !== '');
const adresse = fc.tuple(fc.string({ unit: fc.constantFrom('a', '=', '+', "'", '"', ';', '-', 'é', '.'), minLength: 1, maxLength: 6 }),
  fc.constantFrom('example.com', 'exemple.fr'))
  .map(([local, domaine]) => local + '@' + domaine)
  .filter((a) => /^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(a));
const telephone = fc.constantFrom('06 12 34 56 78', '+33 6 12 34 56 78', "'+33 6 12 34 56 78", '0033612345678', '-06.12.34.56.78');
const heure = fc.tuple(fc.integer({ min: 0, max: 23 }), fc.integer({ min: 0, max: 59 }))
  .map(([h, m]) => String(h).padStart(2, '0') + ':' + String(m).padStart(2, '0'));
const canal = fc.constantFrom('email', 'whatsapp', 'sms');

const devis = fc.record({
  numero: texte,
  client: nonBlanc,
  objet: nonBlanc,
  centimes: fc.integer({ min: 0, max: 9999999999 }),
  age: fc.integer({ min: 0, max: 30000 }),
  email: fc.option(adresse, { nil: '' }),
  tel: fc.option(telephone, { nil: '' }),
  canal,
  statut: fc.constantFrom('attente', 'accepte', 'refuse', 'rappeler', 'classe'),
  reponseApres: fc.nat(),
  envois: fc.array(fc.tuple(fc.nat(), heure, canal), { maxLength: 2 }),
}).map((g) => {
  const dateEnvoi = jourAvant(J, g.age);
  // Days between the sending and today, in order.
  const entre = (n) => jourAvant(J, g.age - (n % (g.age + 1)));
  const jours = g.envois.map(([n]) => entre(n)).sort();
  // A channel the quote has the contact for, as the form lets through.
  let c = g.canal;
  if (g.email && !g.tel) c = 'email';
  if (g.tel && !g.email && c === 'email') c = 'whatsapp';
  const d = {
    numero: g.numero, client: g.client, objet: g.objet, montant: g.centimes / 100, dateEnvoi,
    email: g.email, tel: g.tel, canal: c, statut: g.statut,
    relances: g.envois.map(([, h, k], i) => ({ n: i + 1, jour: jours[i], heure: h, canal: k })),
  };
  if (g.statut !== 'attente') d.reponse = { jour: entre(g.reponseApres) };
  return d;
});
const liste = fc.uniqueArray(devis, { selector: (d) => d.numero, minLength: 1, maxLength: 8 });

const CHAMPS = ['numero', 'client', 'objet', 'montant', 'dateEnvoi', 'email', 'tel', 'canal', 'statut', 'reponse', 'relances'];
const champs = (d) => Object.fromEntries(CHAMPS.map((k) => [k, d[k]]));

function exporter(quotes) {
  remettre({ jour: J });
  const s = E.remplacerEtat(E.etatVide());
  quotes.forEach((d, i) => s.devis.push({ id: 'q' + i, ...d }));
  C.exporterCSV();
  return journal.fichiers.at(-1).contenu;
}

test('exporter puis importer dans un outil vide rend chaque devis entier', () => {
  fc.assert(fc.property(liste, (quotes) => {
    const fichier = exporter(quotes);
    E.remplacerEtat(E.etatVide());
    const r = C.importerCSV(fichier);
    assert.deepEqual(r, { ajoutes: quotes.length, erreurs: [] });
    assert.deepEqual(E.etat.devis.map(champs), quotes.map(champs));
  }), { numRuns: 150 });
});

test('exporter puis importer sur les mêmes devis les met à jour sans rien changer ; ceux sans numéro sont ajoutés', () => {
  fc.assert(fc.property(liste, (quotes) => {
    const fichier = exporter(quotes);
    // The day the pass first offered a follow-up is the pass's, not the file's.
    const tel = (d) => {
      const c = { ...d };
      delete c.premiereProposee;
      return c;
    };
    const avant = E.etat.devis.map(tel);
    const r = C.importerCSV(fichier);
    const sansNumero = quotes.filter((d) => d.numero === '').length;
    assert.equal(r.ajoutes, sansNumero);
    assert.equal(r.misAJour ?? 0, quotes.length - sansNumero);
    assert.deepEqual(E.etat.devis.slice(0, quotes.length).map(tel), avant);
    assert.deepEqual(E.etat.devis.slice(quotes.length).map(champs), quotes.filter((d) => d.numero === '').map(champs));
  }), { numRuns: 100 });
});
