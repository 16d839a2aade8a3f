// The import of spreadsheets and of other programs' exports, with the real
// reader library: typed cells, the header under title rows, rows that are no
// quote, the columns the user chose and remembered, the whole file refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as XLSX from '@e965/xlsx';
import { remettre, journal } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import * as C from '../../../outils/relances/commandes.js';
import { lireClasseur } from '../../../outils/relances/classeur.js';
import { LIGNES_MAX } from '../../../outils/relances/fichiers.js';
import { correspondanceAuto, trouverEntete } from '../../../outils/relances/colonnes.js';

const NB = '\u00a0';
const vide = () => { remettre(); return E.remplacerEtat(E.etatVide()); };
const dernierToast = () => journal.toasts.at(-1)?.texte;

// A workbook written by the library: cells typed as a spreadsheet types them.
function classeur(feuilles, type = 'xlsx') {
  const wb = XLSX.utils.book_new();
  for (const [nom, cellules] of feuilles) XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(cellules), nom);
  return new Uint8Array(XLSX.write(wb, { type: 'array', bookType: type }));
}

const jour = (serie) => ({ t: 'n', v: serie, z: 'dd/mm/yyyy' });

test('un tableur : jours, montants et formules lus tels quels, sous la ligne de titre', () => {
  for (const type of ['xlsx', 'xls', 'ods']) {
    const octets = classeur([
      ['Vide', [[]]],
      ['Devis', [
        ['Liste des devis'],
        ['Numéro', 'Client', 'Montant TTC', 'Date du devis'],
        ['D-1', 'Mme Rémy', { t: 'n', v: 1200.6, f: 'B9*1.2' }, jour(46297)],
        ['D-2', 'M. Roux', 0.1 + 0.2, jour(46293)],
      ]],
    ], type);
    const r = lireClasseur(XLSX, octets, 100);
    assert.ok(!r.refus, type);
    const devis = r.feuilles.find((f) => f.nom === 'Devis');
    assert.deepEqual(devis.lignes.slice(1), [
      ['Numéro', 'Client', 'Montant TTC', 'Date du devis'],
      ['D-1', 'Mme Rémy', '1200.6', '2026-10-02'],
      ['D-2', 'M. Roux', '0.3', '2026-09-28'],
    ], type);
    assert.deepEqual(devis.rangs, [1, 2, 3, 4], type);
    assert.equal(trouverEntete(devis.lignes), 1, type);
  }
});

test('un fichier protégé ou qui n\'est pas un tableur est refusé', () => {
  // An encrypted Office file is an OLE container holding these two streams.
  const cfb = XLSX.CFB.utils.cfb_new();
  XLSX.CFB.utils.cfb_add(cfb, '/EncryptionInfo', new Uint8Array([4, 0, 4, 0, 0x40, 0, 0, 0, 0x3c, 0x3f, 0x78, 0x6d]));
  XLSX.CFB.utils.cfb_add(cfb, '/EncryptedPackage', new Uint8Array(64));
  const chiffre = new Uint8Array(XLSX.CFB.write(cfb, { type: 'array' }));
  assert.deepEqual(lireClasseur(XLSX, chiffre, 100), { refus: 'protege' });
  // An Office container with no workbook in it.
  const autre = XLSX.CFB.utils.cfb_new();
  XLSX.CFB.utils.cfb_add(autre, '/Autre', new Uint8Array(64));
  assert.deepEqual(lireClasseur(XLSX, new Uint8Array(XLSX.CFB.write(autre, { type: 'array' })), 100), { refus: 'illisible' });
});

test('une feuille trop longue est refusée sans être lue jusqu\'au bout', async () => {
  vide();
  const lignes = [['client', 'montant', 'date']];
  for (let i = 0; i < LIGNES_MAX + 500; i++) lignes.push(['C' + i, 10, '02/10/2026']);
  const r = lireClasseur(XLSX, classeur([['F', lignes]]), LIGNES_MAX + 50);
  const [f] = r.feuilles;
  assert.equal(f.lignes.length, LIGNES_MAX + 50);
  assert.equal(f.total, LIGNES_MAX + 501);
  const lecture = await C.lireImport(f);
  assert.match(lecture.refus, new RegExp(`^Fichier trop long : 20${NB}000 lignes au plus par import \\(celui-ci en a 20${NB}500\\)`));
  C.importerLecture(lecture);
  assert.equal(E.etat.devis.length, 0);
});

test("les en-têtes d'autres logiciels, les statuts, les lignes qui ne sont pas des devis", () => {
  vide();
  const texte = [
    'Export du 12/10/2026;;;;',
    ';;;;',
    'Réf.;Nom du client;Total HT;Total TTC;Date de création;État;Interlocuteur',
    'A-1;Garage Roux;100;120;02/10/2026;Envoyé;M. Roux',
    'A-2;SCI Lilas;200;;03/10/2026;Perdu;',
    'A-3;Mme Brouillon;5;6;04/10/2026;Brouillon;',
    'Réf.;Nom du client;Total HT;Total TTC;Date de création;État;Interlocuteur',
    ';;;;',
    'Total général;;300;120;;;',
    'A-4;;1;1;02/10/2026;;',
  ].join('\n');
  const r = C.importerCSV(texte);
  assert.deepEqual(r, { ajoutes: 2, erreurs: ['ligne 10 sans client'] });
  assert.deepEqual(E.etat.devis.map((d) => [d.numero, d.client, d.montant, d.dateEnvoi, d.statut, d.salutation]), [
    ['A-1', 'Garage Roux', 120, '2026-10-02', 'attente', 'M. Roux'],
    // TTC empty: HT stands in.
    ['A-2', 'SCI Lilas', 200, '2026-10-03', 'refuse', undefined],
  ]);
  assert.deepEqual(correspondanceAuto(['Réf.', 'Nom du client', 'Total HT', 'Total TTC', 'Date de création', 'État', 'Interlocuteur']),
    ['numero', 'client', 'montant', 'montant', 'dateEnvoi', 'statut', 'salutation']);
});

test("l'aperçu compte sans rien changer ; le choix de colonnes sert et revient à l'import suivant", async () => {
  vide();
  E.etat.devis.push({ id: 'a', numero: 'D-1', client: 'Mme Rémy', objet: 'Cuisine', montant: 100, dateEnvoi: '2026-10-01',
    email: '', tel: '0611223344', canal: 'whatsapp', statut: 'attente', relances: [] });
  const texte = 'N° devis;Client;Montant HT;Montant TTC;Date;Note\nD-1;mme rémy;100;120;01/10/2026;x\nD-2;M. Roux;50;60;02/10/2026;y\n'
    + 'D-3;;1;1;02/10/2026;z';
  const source = { texte };
  const auto = await C.lireImport(source);
  assert.deepEqual(auto.champs, ['numero', 'client', 'montant', 'montant', 'dateEnvoi', '']);
  assert.deepEqual(auto.compte, { ajoutes: 1, misAJour: 1, refuses: 1 });
  assert.equal(E.etat.devis.length, 1, "l'aperçu ne change rien");
  assert.deepEqual(auto.apercu.map((l) => l.rang), [2, 3, 4]);

  // HT chosen: TTC ignored.
  const choix = ['numero', 'client', 'montant', '', 'dateEnvoi', ''];
  const lecture = await C.lireImport(source, choix);
  assert.deepEqual(lecture.lus.map((l) => l.champs.montant), [100, 50]);
  const r = C.importerLecture(lecture);
  assert.deepEqual(r, { ajoutes: 1, misAJour: 1, erreurs: ['ligne 4 sans client'] });
  assert.equal(dernierToast(), `1 devis importé, 1 mis à jour, 1 ligne(s) ignorée(s)${NB}: ligne 4 sans client`);
  assert.deepEqual(E.etat.devis.map((d) => [d.id === 'a', d.numero, d.montant]), [[true, 'D-1', 100], [false, 'D-2', 50]]);

  const encore = await C.lireImport(source);
  assert.deepEqual(encore.champs, choix, 'le choix revient pour les mêmes en-têtes');
  assert.deepEqual(encore.compte, { ajoutes: 0, misAJour: 2, refuses: 1 });
  // Set back to what the headers say, the choice is forgotten.
  C.importerLecture(await C.lireImport(source, auto.champs));
  assert.equal(E.etat.reglages.colonnesImport, undefined);
  assert.equal(E.etat.devis.length, 2);
});
