import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, reponses, stocke, ecran } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import { boucle } from '../../../outils/relances/boucle.js';
import * as F from '../../../outils/relances/fichiers.js';
import * as C from '../../../outils/relances/commandes.js';
import * as A from '../../../outils/relances/actions.js';
import { rediger } from '../../../outils/relances/redaction.js';

const NB = '\u00a0';
// Every save raises the record's revision; these tests look at everything else.
const sansRevision = ({ revision, ...r }) => r;
const vide = () => { remettre(); return E.remplacerEtat(E.etatVide()); };
const EXEMPLE_CSV = 'numero;client;objet;montant;date_envoi;email;telephone\r\n'
  + 'D-2026-050;Mme Martin;Pose cuisine;4 200,00;02/10/2026;m.martin@example.com;';

test("l'exemple de la fenêtre d'import elle-même", () => {
  vide();
  assert.deepEqual(C.importerCSV(EXEMPLE_CSV), { ajoutes: 1, erreurs: [] });
  const [q] = E.etat.devis;
  assert.deepEqual({ ...q, id: '' }, {
    id: '', numero: 'D-2026-050', client: 'Mme Martin', objet: 'Pose cuisine', montant: 4200,
    dateEnvoi: '2026-10-02', email: 'm.martin@example.com', tel: '', canal: 'email', statut: 'attente', relances: [],
    premiereProposee: '2026-10-12',
  });
  assert.deepEqual(E.etat.journal.map((l) => l.texte), ['1 devis importé.', `<b>Passage</b>${NB}: 1 devis vérifié. 1 relance préparée (Mme Martin).`]);
  assert.equal(stocke().devis.length, 1);
  assert.deepEqual(ecran.map((e) => e[0]), ['rendre', 'animerTotal']);
});

test('autres noms des colonnes', () => {
  const cas = [
    // The formula of address, under any of its headers; a title alone greets by title and name.
    ['client;montant;date;Civilité', 'Durand;1;02/10/2026;Mme', { client: 'Durand', salutation: 'Mme Durand' }],
    ["client;montant;date;Formule d'appel", 'Roux;1;02/10/2026;Monsieur et Madame Roux', { salutation: 'Monsieur et Madame Roux' }],
    ['client;montant;date;Interlocuteur', "Garage;1;02/10/2026;Bonjour à toute l'équipe", { salutation: "Bonjour à toute l'équipe" }],
    ['client;montant;date;Contact', 'Garage;1;02/10/2026;jean@example.com', { salutation: undefined }],
    ['client;montant;date;formule_d_appel', 'Garage;1;02/10/2026;Madame Durand', { salutation: 'Madame Durand' }],
    // [header line, data line, expected fields]
    ['Client;Montant TTC (€);Date d\'envoi;E-mail;Tél.;N° du devis;Désignation',
      'Dupont;1.234,56;2/10/26;d@example.com;06 11 22 33 44;F-9;Volets PVC',
      { client: 'Dupont', montant: 1234.56, dateEnvoi: '2026-10-02', email: 'd@example.com', tel: '06 11 22 33 44', numero: 'F-9', objet: 'Volets PVC', canal: 'email' }],
    ['Nom du client,Total,Envoyé,Courriel,Portable,Ref,Libellé',
      'Durand,12 €,2026-10-02,,0611223344,R1,', { client: 'Durand', montant: 12, dateEnvoi: '2026-10-02', email: '', tel: '0611223344', numero: 'R1', objet: 'Devis', canal: 'whatsapp' }],
    ['societe\tprix\tdate\tmail\tmobile\tdevis\ttravaux',
      'SCI\t"2 400,50"\t02.10.2026\ts@example.com\t\t7\tToit', { client: 'SCI', montant: 2400.5, dateEnvoi: '2026-10-02', email: 's@example.com', numero: '7', objet: 'Toit' }],
    ['client;HT;date envoi;N°;description', 'A;1,250;02/10/2026;55;Porte',
      { client: 'A', montant: 1.25, numero: '', objet: 'Porte' }],
    // The best-named column with a value wins; an empty cell lets the next column of the field speak.
    ['client;nom;montant;total;date;telephone;tel', ';Martin;;300;02/10/2026;;0699887766',
      { client: 'Martin', montant: 300, tel: '0699887766' }],
    // Other programs' headers; TTC rather than HT, whichever comes first.
    ["Réf.;Tiers;Intitulé;Montant HT;Total TTC;Date de création;Mail;Tél.", 'F-2;SARL Bois;Parquet;100;120;03/10/2026;;0611223344',
      { numero: 'F-2', client: 'SARL Bois', objet: 'Parquet', montant: 120, dateEnvoi: '2026-10-03', tel: '0611223344' }],
    ['NUMERO_DEVIS;RAISON-SOCIALE;TITRE;MONTANT_TTC;DATE_EMISSION;COURRIEL', 'F-3;Roux;Mur;50;04/10/2026;r@example.com',
      { numero: 'F-3', client: 'Roux', objet: 'Mur', montant: 50, dateEnvoi: '2026-10-04', email: 'r@example.com' }],
    // A client column and a contact beside it: the contact is the greeting.
    ['Client;Contact;Montant;Date du devis', 'Garage Roux;Monsieur Roux;10;02/10/2026',
      { client: 'Garage Roux', salutation: 'Monsieur Roux' }],
    ['Contact;Montant;Date du devis', 'Mme Lenoir;10;02/10/2026', { client: 'Mme Lenoir' }],
  ];
  for (const [tete, ligne, attendu] of cas) {
    vide();
    const r = C.importerCSV(tete + '\n' + ligne);
    assert.deepEqual(r, { ajoutes: 1, erreurs: [] }, tete);
    const q = E.etat.devis[0];
    for (const [k, v] of Object.entries(attendu)) assert.equal(q[k], v, tete + ' → ' + k);
  }
});

test('lignes refusées, avec leurs numéros tels que les lignes du fichier, lignes vides comptées', () => {
  vide();
  const texte = '\uFEFFclient;montant;date\n\nA;10;02/10/2026\n;10;02/10/2026\n\n  \nB;abc;02/10/2026\nC;5;\nD;5;2026/10/02\nE;1e999;02/10/2026\n"";5;02/10/2026\n"F\nG";5;02/10/2026\n   ;5;02/10/2026';
  const r = C.importerCSV(texte);
  assert.deepEqual(r, { ajoutes: 2, erreurs: [
    'ligne 4 sans client', 'ligne 7 montant illisible', 'ligne 8 date illisible (attendu 02/10/2026)',
    'ligne 9 date illisible (attendu 02/10/2026)', 'ligne 10 montant trop élevé : « 1e999 » — il doit rester sous 100 000 000 €',
    'ligne 11 sans client', 'ligne 13 sans client'] });
  assert.deepEqual(E.etat.devis.map((q) => q.client), ['A', 'F\nG']);
  assert.equal(F.messageImport(r), `2 devis importés, 7 ligne(s) ignorée(s) : ligne 4 sans client ; ligne 7 montant illisible`);
  // A blank row above the header moves every number, as in the spreadsheet.
  vide();
  assert.deepEqual(C.importerCSV('\r\nclient;montant;date\r\n;1;02/10/2026').erreurs, ['ligne 3 sans client']);
});

test('les montants, dates et contacts qui seraient lus de travers refusent leur ligne, en nommant la cellule', () => {
  vide();
  const lignes = [
    'client;montant;date;email;telephone;canal',
    'A;12k;02/10/2026;;;',
    'B;1.250;02/10/2026;;;',
    'C;2 M€;02/10/2026;;;',
    'D;12,5%;02/10/2026;;;',
    'E;1e307;02/10/2026;;;',
    'F;-0;02/10/2026;;;',
    'G;10;12/10/202;;;',
    'H;10;12/10/20261;;;',
    'I;10;12/10/0026;;;',
    'J;10;02/10/2026;x@gmail;;',
    'K;10;02/10/2026;;12;',
    'L;10;02/10/2026;;06 12 34 56 78;e-mail',
    'M;10;02/10/2026;m@example.com;;SMS',
    'N;10;02/10/2026;;;fax',
    '\u00a0 \t;10;02/10/2026;;;',
    'O;1 250,50;02/10/26;o@example.com;06 12 34 56 78;WhatsApp',
  ];
  const r = C.importerCSV(lignes.join('\n'));
  assert.deepEqual(r.erreurs, [
    'ligne 2 montant illisible : « 12k » — écrivez-le en euros, sans k, M ni %',
    'ligne 3 montant ambigu : « 1.250 » — écrivez 1 250 ou 1,25',
    'ligne 4 montant illisible : « 2 M€ » — écrivez-le en euros, sans k, M ni %',
    'ligne 5 montant illisible : « 12,5% » — écrivez-le en euros, sans k, M ni %',
    'ligne 6 montant trop élevé : « 1e307 » — il doit rester sous 100 000 000 €',
    'ligne 8 date illisible (attendu 02/10/2026)',
    'ligne 9 date illisible (attendu 02/10/2026)',
    'ligne 10 date illisible (attendu 02/10/2026)',
    'ligne 11 adresse e-mail incorrecte « x@gmail »',
    'ligne 12 numéro de téléphone incorrect « 12 »',
    'ligne 13 relance par e-mail sans adresse e-mail',
    'ligne 14 relance par SMS sans numéro de téléphone',
    'ligne 15 canal inconnu « fax » (attendu e-mail, WhatsApp ou SMS)',
    'ligne 16 sans client',
  ]);
  assert.deepEqual(E.etat.devis.map((q) => [q.client, q.montant, q.dateEnvoi, q.canal]),
    [['F', 0, '2026-10-02', 'whatsapp'], ['O', 1250.5, '2026-10-02', 'whatsapp']]);
  assert.ok(Object.is(E.etat.devis[0].montant, 0));
  assert.equal(E.etat.journal[0].texte, '2 devis importés.');
});

test("les résultats de l'import tels que la fenêtre les montre ; rien ne change quand rien ne se lit", () => {
  vide();
  const cas = [
    ['client;montant;date', { ajoutes: 0, erreurs: [] }, "Aucun devis reconnu. Vérifiez la ligne d'en-tête."],
    ['', { ajoutes: 0, erreurs: [] }, "Aucun devis reconnu. Vérifiez la ligne d'en-tête."],
    ['nom_fichier;montant;date\nx;1;02/10/2026\ny;2;02/10/2026', null, null],
    ['objet;montant;date\nx;1;02/10/2026', { ajoutes: 0, erreurs: ['ligne 2 sans client'] },
      'Aucun devis importé, 1 ligne(s) ignorée(s) : ligne 2 sans client'],
    ['client;montant;date\n;1;02/10/2026\nB;x;02/10/2026\nC;3;hier', null,
      'Aucun devis importé, 3 ligne(s) ignorée(s) : ligne 2 sans client ; ligne 3 montant illisible'],
  ];
  for (const [texte, attendu, message] of cas) {
    const r = C.importerCSV(texte);
    if (attendu) assert.deepEqual(r, attendu);
    if (message) assert.equal(F.messageImport(r), message);
  }
  // "nom_fichier" folds to "nom fichier", which the alias "nom" takes.
  assert.equal(E.etat.devis.length, 2);
  vide();
  C.importerCSV('objet;montant;date\nx;1;02/10/2026');
  assert.deepEqual([E.etat.devis, E.etat.journal, journal.ecrits, ecran.length], [[], [], 0, 0]);
  assert.equal(F.messageImport({ ajoutes: 3, erreurs: [] }), '3 devis importés.');
  assert.equal(F.messageImport({ ajoutes: 1, erreurs: ['ligne 4 montant illisible'] }),
    '1 devis importé, 1 ligne(s) ignorée(s) : ligne 4 montant illisible');
});

test("importer sur l'exemple le remplace, en gardant les délais mais pas la signature", () => {
  remettre();
  const s = E.remplacerEtat(E.etatExemple('2026-10-12'));
  s.reglages.r1 = 4;
  s.decalage = 2;
  C.importerCSV('client;montant;date\nA;10;02/10/2026\nB;20;01/10/2026\nC;30;12/10/2026');
  assert.equal(E.etat.exemple, false);
  assert.deepEqual(E.etat.reglages, { signature: '', r1: 4, r2: 12, arret: 20 });
  assert.equal(E.etat.decalage, 0);
  assert.deepEqual(E.etat.devis.map((q) => q.client), ['A', 'B', 'C']);
  assert.deepEqual(E.etat.journal.map((l) => l.texte), ['3 devis importés.',
    `<b>Passage</b>${NB}: 3 devis vérifiés. 2 relances préparées (A, B).`]);
  assert.deepEqual(E.etat.aValider.map((it) => it.devisId), [E.etat.devis[1].id, E.etat.devis[0].id]);
});

test("importer sur l'exemple garde les devis que l'utilisateur a ajoutés ou corrigés, avec leurs éléments", () => {
  const { ajouterDevis, modifierDevis } = A;
  for (const jourExemple of ['2026-10-12', '2026-10-03']) {
    remettre();
    E.remplacerEtat(E.etatExemple(jourExemple));
    boucle('ouverture');
    const champs = { client: 'Mme Martin', numero: 'M-1', objet: 'Cuisine', montant: 2400, dateEnvoi: '2026-10-01', email: 'martin@example.com', tel: '', canal: 'email' };
    const martin = ajouterDevis(champs);
    // d1 corrected (its amount), d3 only its date, d5 saved through the form unchanged.
    const ex = (id) => E.devisPar(id);
    const tel = (d) => ({ client: d.client, numero: d.numero, objet: d.objet, montant: d.montant, dateEnvoi: d.dateEnvoi, email: d.email, tel: d.tel, canal: d.canal });
    modifierDevis('d1', { ...tel(ex('d1')), montant: 2600 });
    modifierDevis('d3', { ...tel(ex('d3')), dateEnvoi: '2026-09-01' });
    modifierDevis('d5', tel(ex('d5')));
    E.etat.reglages.r2 = 10;
    const items = E.etat.aValider.filter((it) => [martin.id, 'd1', 'd3'].includes(it.devisId));
    assert.ok(items.some((it) => it.devisId === martin.id), 'le passage a préparé la relance de Mme Martin');
    assert.ok(items.every((it) => it.type !== 'relance' || it.texte.endsWith('Vovidi Dizor\nMenuiserie Dizor')));

    C.importerCSV('client;montant;date\nA;10;02/10/2026');
    assert.deepEqual(E.etat.devis.map((q) => q.client), ['Mme Lefèvre', 'Mme Nguyen', 'Mme Martin', 'A'], jourExemple);
    assert.equal(E.devisPar('d1').montant, 2600);
    assert.equal(E.devisPar('d3').dateEnvoi, '2026-09-01');
    // Their items stay, drafted without the example's signature.
    for (const it of items) {
      const garde = E.etat.aValider.find((x) => x.id === it.id);
      assert.ok(garde, it.id);
      if (it.type === 'relance') assert.equal(garde.texte, it.texte.slice(0, -'\nVovidi Dizor\nMenuiserie Dizor'.length));
    }
    assert.ok(E.etat.aValider.every((it) => E.devisPar(it.devisId)));
    assert.equal(E.etat.reglages.signature, '');
    assert.equal(E.etat.reglages.r2, 10);
    assert.equal(E.etat.exemple, false);
    assert.deepEqual(E.etat.journal.map((l) => l.type), ['boucle', 'boucle']);
  }
});

test("quitter l'exemple par n'importe quel chemin retire sa signature mais garde celle que l'utilisateur a tapée", () => {
  const routes = [
    ['import', () => C.importerCSV('client;montant;date\nA;10;02/10/2026')],
    ['tout effacer', () => C.toutEffacer()],
    ['effacer l\'exemple', () => C.viderExemple()],
  ];
  for (const [nom, route] of routes) {
    for (const [signature, attendue] of [[undefined, ''], ['Paul Roy\nMenuiserie Roy', 'Paul Roy\nMenuiserie Roy']]) {
      remettre();
      const s = E.remplacerEtat(E.etatExemple('2026-10-12'));
      if (signature) A.sauverReglages({ signature, r1: 5, r2: 12, arret: 20 });
      route();
      assert.equal(E.etat.exemple, false, nom);
      assert.equal(E.etat.reglages.signature, attendue, nom);
      assert.equal(stocke().reglages.signature, attendue, nom);
      assert.notEqual(E.etat, s);
    }
  }
});

test('export CSV : colonnes, valeurs, nom du fichier', () => {
  vide();
  E.etat.devis.push(
    { id: 'a', numero: 'D-1', client: 'Mme A', objet: 'Porte; fenêtre', montant: 2400.5, dateEnvoi: '2026-10-02', email: 'a@example.com', tel: '06', canal: 'email', statut: 'accepte', reponse: { jour: '2026-10-09' }, salutation: 'Madame A',
      relances: [{ n: 1, jour: '2026-10-07', heure: '08:40', canal: 'whatsapp' }, { n: 2, jour: '2026-10-08', heure: '17:05', canal: 'email' }] },
    { id: 'b', client: 'B "le grand"', objet: 'X', montant: 2480, dateEnvoi: '2026-01-09', email: '', tel: '06 12 34 56 78', canal: 'fax', statut: 'bizarre' },
    { id: 'c', numero: '', client: 'C', objet: 'Y', montant: 10, dateEnvoi: '2026-12-31', email: '', tel: '', canal: 'sms', statut: 'classe', relances: [{ n: 1 }] },
  );
  E.etat.filtre = 'clos';
  C.exporterCSV();
  assert.deepEqual(journal.fichiers, [{
    nom: 'devis-2026-10-12-0900.csv', type: 'text/csv;charset=utf-8',
    contenu: 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances;canal;reponse_le;relances_envoyees;formule_d_appel\r\n'
      + 'D-1;Mme A;"Porte; fenêtre";2400,5;02/10/2026;a@example.com;06;Accepté;2;e-mail;09/10/2026;07/10/2026 08:40 WhatsApp, 08/10/2026 17:05 e-mail;Madame A\r\n'
      + ';"B ""le grand""";X;2480;09/01/2026;;06 12 34 56 78;bizarre;0;WhatsApp;;;\r\n'
      + ';C;Y;10;31/12/2026;;;Classé sans suite;1;SMS;;;',
  }]);
  vide();
  C.exporterCSV();
  assert.equal(journal.fichiers[0].contenu, 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances;canal;reponse_le;relances_envoyees;formule_d_appel');
});

test('sauvegarde : le record entier, indenté de deux espaces', () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  E.etat.decalage = 3;
  C.sauvegarder();
  const [f] = journal.fichiers;
  assert.equal(f.nom, 'relances-sauvegarde-2026-10-12-0900.json');
  assert.equal(f.type, 'application/json');
  assert.equal(f.contenu, JSON.stringify(E.etat, null, 2));
  assert.ok(f.contenu.startsWith('{\n  "version": 1,\n  "exemple": true,\n  "reglages": {\n    "signature"'));
  assert.deepEqual(JSON.parse(f.contenu), E.etat);
});

test('restaurer une sauvegarde', () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  const texte = JSON.stringify(E.etat, null, 2);
  // The operation replaces the state and says how; saving and telling are the command's.
  vide();
  assert.deepEqual(F.restaurerTexte('{}'), { ok: false, raison: 'format' });
  assert.deepEqual(F.restaurerTexte(texte), { ok: true, devis: 19 });
  assert.deepEqual([E.etat, stocke(), journal.toasts, ecran], [JSON.parse(texte), undefined, [], []]);
  vide();
  assert.equal(C.restaurerSauvegarde(texte), true);
  assert.deepEqual(sansRevision(E.etat), sansRevision(JSON.parse(texte)));
  assert.deepEqual(stocke(), E.etat);
  assert.deepEqual(journal.toasts.at(-1), { texte: `Sauvegarde restaurée${NB}: 19 devis.`, duree: 4200 });
  // No pass runs on a restore.
  assert.equal(E.etat.journal.length, 6);
  // Settings completed by the defaults; keys the tool does not use stay.
  C.restaurerSauvegarde(JSON.stringify({ devis: [], reglages: { r1: 3, theme: 'sombre' } }));
  assert.deepEqual(E.etat.reglages, { signature: '', r1: 3, r2: 12, arret: 20, theme: 'sombre' });
});

test('une sauvegarde qui répète un identifiant de devis : le premier le garde, les autres reçoivent le leur', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const q = (client) => ({ id: 'd1', client, objet: 'x', montant: 100, dateEnvoi: '2026-10-01', canal: 'email', statut: 'attente', relances: [] });
  assert.equal(C.restaurerSauvegarde(JSON.stringify({ devis: [q('A'), q('B'), q('C')] })), true);
  const ids = E.etat.devis.map((d) => d.id);
  assert.equal(ids[0], 'd1');
  assert.equal(new Set(ids).size, 3);
  assert.deepEqual(E.etat.devis.map((d) => d.client), ['A', 'B', 'C']);
  assert.equal(E.devisPar(ids[1]).client, 'B');
  assert.deepEqual(stocke().devis.map((d) => d.id), ids);
});

test('les sauvegardes mal formées sont refusées entières ou réparées, jamais stockées mal formées', () => {
  const REFUS = "Ce fichier n'est pas une sauvegarde des relances.";
  const refuses = ['', 'pas du json', '{"devis":', 'null', '[]', '42', '"devis"', '{}', '{"devis":{}}',
    '{"devis":"abc"}', '{"devis":[1,2,3]}', '{"devis":[null]}', '{"devis":[{"client":"sans id"}]}',
    '{"devis":[{"id":7}]}', '{"devis":[{"id":"d1"},[]]}', '{"devis":[{"id":"d1"},"d2"]}',
    // A client, subject or number that is not text.
    '{"devis":[{"id":"d1","client":{"a":1}}]}', '{"devis":[{"id":"d1","client":"A","numero":42}]}',
    '{"devis":[{"id":"d1","client":"A","objet":["x"]}]}', '{"devis":[{"id":"d1","client":null}]}'];
  for (const texte of refuses) {
    remettre();
    E.remplacerEtat(E.etatExemple('2026-10-12'));
    const avant = JSON.stringify(E.etat);
    assert.equal(C.restaurerSauvegarde(texte), false, texte);
    assert.deepEqual(journal.toasts, [{ texte: REFUS, duree: 4200 }], texte);
    assert.equal(JSON.stringify(E.etat), avant, texte);
    assert.equal(stocke(), undefined, texte);
    assert.equal(ecran.length, 0, texte);
  }
  const repares = [
    '{"devis":[]}',
    '{"devis":[{"id":"d1","client":"A","montant":"12","statut":"attente","dateEnvoi":"2026-10-01"}],"aValider":null,"journal":"x"}',
    '{"devis":[{"id":"d1","relances":"deux","tel":5,"reponse":3}],"aValider":[null,1,{"id":"v-d1-1","devisId":"d1"}],"journal":[1,null,{"texte":"ok"}]}',
    '{"devis":[],"reglages":"abc","decalage":"3","derniereBoucle":5,"filtre":["x"],"exemple":"oui"}',
    '{"devis":[],"reglages":[1,2],"decalage":-4}',
  ];
  for (const texte of repares) {
    remettre();
    E.remplacerEtat(E.etatVide());
    assert.equal(C.restaurerSauvegarde(texte), true, texte);
    const s = stocke();
    assert.deepEqual(s, E.etat);
    assert.ok(Array.isArray(s.devis) && Array.isArray(s.aValider) && Array.isArray(s.journal), texte);
    assert.ok(s.aValider.every((it) => it && typeof it.id === 'string'), texte);
    assert.ok(s.journal.every((l) => l && typeof l === 'object'), texte);
    assert.ok(s.devis.every((q) => Array.isArray(q.relances)), texte);
    assert.deepEqual(Object.keys(s.reglages).slice(0, 4), ['signature', 'r1', 'r2', 'arret'], texte);
    assert.ok(Number.isInteger(s.decalage) && s.decalage >= 0, texte);
    assert.equal(typeof E.jour(), 'string');
    // The tool stays usable on it: a pass and the total work.
    boucle('ouverture');
    assert.equal(typeof E.totalAttente(), 'number');
  }
  assert.equal(E.etat.exemple, false);
});

test("recharger l'exemple, tout effacer, effacer l'exemple", () => {
  // Reloading with quotes asks, and a refusal changes nothing.
  remettre();
  const s = E.remplacerEtat(E.etatVide());
  s.reglages.signature = 'Moi';
  s.devis.push({ id: 'x', client: 'X', montant: 1, statut: 'attente', dateEnvoi: '2026-10-12', relances: [] });
  reponses.push(false);
  assert.equal(C.rechargerExemple(), false);
  assert.deepEqual(journal.confirmations, ['Remplacer vos données par l\'exemple ?']);
  assert.equal(E.etat.devis.length, 1);
  assert.equal(C.rechargerExemple(), true);
  assert.equal(E.etat.exemple, true);
  assert.equal(E.etat.reglages.signature, 'Vovidi Dizor\nMenuiserie Dizor');
  assert.deepEqual(E.etat.aValider.map((it) => it.id), ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']);
  // The state was replaced before the wrapper noted the total: no count from the old figure.
  assert.deepEqual(ecran.at(-1), ['animerTotal', 20770, 20770]);
  // With no quote, nothing is asked.
  remettre();
  E.remplacerEtat(E.etatVide());
  assert.equal(C.rechargerExemple(), true);
  assert.deepEqual(journal.confirmations, []);

  // "Tout effacer" keeps the settings whole; the first pass comes with the next day check.
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12')).reglages.r1 = 6;
  reponses.push(false);
  assert.equal(C.toutEffacer(), false);
  assert.equal(E.etat.devis.length, 19);
  assert.equal(C.toutEffacer(), true);
  assert.deepEqual(journal.confirmations, ['Effacer tous les devis, relances et le journal ?', 'Effacer tous les devis, relances et le journal ?']);
  assert.deepEqual(sansRevision(E.etat), { ...E.etatVide(), reglages: { signature: '', r1: 6, r2: 12, arret: 20 } });
  assert.deepEqual(stocke(), E.etat);

  // "Effacer l'exemple et commencer" empties the signature.
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  assert.equal(C.viderExemple(), true);
  assert.deepEqual(journal.confirmations, ['Effacer les devis d\'exemple pour saisir les vôtres ?']);
  assert.deepEqual(sansRevision(E.etat), E.etatVide());
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 0, 0]]);
});

test('restaurations trafiquées : éléments orphelins, canaux inconnus, brouillons et décalages réparés', () => {
  remettre();
  const q = (id, autres = {}) => ({ id, client: 'Client ' + id, objet: 'Porte', numero: 'N-' + id, montant: 100, dateEnvoi: '2026-10-01',
    email: id + '@example.com', tel: '06 12 34 56 78', canal: 'email', statut: 'attente', relances: [], ...autres });
  const it = (id, devisId, autres = {}) => ({ id, type: 'relance', devisId, n: 1, texte: 'Bonjour', canal: 'email', jour: '2026-10-12', j: 11, ...autres });
  const fichier = {
    version: 1, exemple: false, reglages: { signature: 'Paul Roy', r1: 5, r2: 12, arret: 20 }, decalage: 0,
    derniereBoucle: '2026-10-12', filtre: 'cours',
    devis: [q('a'), q('b', { canal: 'sms' }), q('c', { canal: 'toString', email: '' })],
    aValider: [
      it('v-x-1', 'x'), { id: 'c-y', type: 'classer', devisId: 'y', jour: '2026-10-12', j: 30 },
      it('v-a-1', 'a', { canal: 'constructor' }), it('v-b-1', 'b', { canal: '__proto__', texte: 42 }),
      it('v-c-2', 'c', { n: 2, canal: 'fax', texte: null }), it('v-d-1', 'inconnu', { fait: { jour: '2026-10-12' } }),
    ],
    journal: [],
  };
  E.remplacerEtat(E.etatVide());
  assert.equal(C.restaurerSauvegarde(JSON.stringify(fichier)), true);
  assert.deepEqual(E.etat.aValider.map((x) => [x.id, x.canal]), [['v-a-1', 'email'], ['v-b-1', 'sms'], ['v-c-2', 'whatsapp']]);
  assert.equal(E.etat.aValider[0].texte, 'Bonjour');
  assert.equal(E.etat.aValider[1].texte, rediger(E.devisPar('b'), 1));
  assert.equal(E.etat.aValider[2].texte, rediger(E.devisPar('c'), 2));
  assert.ok(E.etat.aValider[1].texte.endsWith('Paul Roy'));
  assert.deepEqual(stocke().aValider, E.etat.aValider);
  // Validating a repaired item journals a real channel label.
  assert.equal(C.valider('v-a-1').ok, true);
  assert.equal(E.etat.journal.at(-1).texte, 'Relance 1 envoyée à Client a (e-mail).');

  // Day offsets: within ten years kept, beyond set to 0 (negative ones are 0 already).
  for (const [decalage, attendu] of [[3650, 3650], [3651, 0], [1e9, 0], [-3650, 0], [-3651, 0], [12, 12]]) {
    E.remplacerEtat(E.etatVide());
    assert.equal(C.restaurerSauvegarde(JSON.stringify({ ...fichier, decalage })), true);
    assert.equal(E.etat.decalage, attendu, String(decalage));
    assert.match(E.jour(), /^\d{4}-\d\d-\d\d$/);
  }
});

test('restaurer par le choix de fichier', async () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const choisir = Elv.choisirFichier;
  const demandes = [];
  Elv.choisirFichier = async (accept) => { demandes.push(accept); return { nom: 's.json', texte: '{"devis":[{"id":"d1"}]}' }; };
  try {
    assert.equal(await C.restaurer(), true);
    assert.deepEqual(demandes, ['.json,application/json']);
    assert.equal(E.etat.devis.length, 1);
    // An empty choice is neither a restore nor a refusal: null, and nothing said or saved.
    remettre();
    Elv.choisirFichier = async () => null;
    assert.equal(await C.restaurer(), null);
    assert.deepEqual([journal.toasts, journal.ecrits, E.etat.devis.length], [[], 0, 1]);
  } finally {
    Elv.choisirFichier = choisir;
  }
});

test("les fichiers tels que les tableurs les enregistrent s'importent entiers, quel que soit leur encodage", async () => {
  const { readFileSync } = await import('node:fs');
  const { decoderTexte } = await import('../../../outils/commun/fichiers.js');
  for (const nom of ['excel-windows-1252.csv', 'texte-unicode-utf16le.txt', 'utf16be-bom.txt', 'utf8-bom.csv', 'utf8.csv']) {
    vide();
    const texte = decoderTexte(readFileSync(new URL(`../../fixtures/csv/${nom}`, import.meta.url)));
    assert.deepEqual(C.importerCSV(texte), { ajoutes: 3, erreurs: [] }, nom);
    assert.deepEqual(E.etat.devis.map((q) => [q.client, q.numero, q.objet, q.montant, q.dateEnvoi, q.email, q.tel, q.canal]), [
      ['Mme Lefèvre', 'D-101', "Porte d'entrée", 1200.5, '2026-10-02', '', '06 12 34 56 78', 'whatsapp'],
      ['M. Gérard', 'D-102', 'Fenêtres', 3400, '2026-10-05', 'gerard@example.com', '', 'email'],
      ['Œuvres Caron', 'D-103', 'Comptoir', 980, '2026-10-07', '', '07 11 22 33 44', 'whatsapp'],
    ], nom);
  }
});

test('un montant qui laisse des chiffres non lus refuse sa ligne ; les mots de devise et de taxe après lui non', () => {
  vide();
  const lignes = ['client;montant;date', 'A;1x200;02/10/2026', 'B;1\uFFFD200,50;02/10/2026', 'C;12 abc 5;02/10/2026',
    'D;100 euro;02/10/2026', 'E;1 250,50 €;02/10/2026', 'F;2.480,50;02/10/2026', 'G;1,250;02/10/2026'];
  assert.deepEqual(C.importerCSV(lignes.join('\n')), { ajoutes: 4, erreurs: [
    'ligne 2 montant illisible', 'ligne 3 montant illisible', 'ligne 4 montant illisible'] });
  assert.deepEqual(E.etat.devis.map((q) => [q.client, q.montant]), [['D', 100], ['E', 1250.5], ['F', 2480.5], ['G', 1.25]]);
});

test("l'import refuse un montant négatif et un jour d'envoi après aujourd'hui, jours simulés comptés", () => {
  vide();
  E.etat.decalage = 3;
  const texte = 'client;montant;date\nA;-300;02/10/2026\nB;0;15/10/2026\nC;10;16/10/2026\nD;-0,5;2026-10-01\nE;12;13/10/2026';
  const r = C.importerCSV(texte);
  assert.deepEqual(r, { ajoutes: 2, erreurs: ['ligne 2 montant négatif', "ligne 4 date d'envoi après aujourd'hui", 'ligne 5 montant négatif'] });
  assert.deepEqual(E.etat.devis.map((q) => [q.client, q.montant, q.dateEnvoi]), [['B', 0, '2026-10-15'], ['E', 12, '2026-10-13']]);
  assert.equal(F.messageImport(r), "2 devis importés, 3 ligne(s) ignorée(s) : ligne 2 montant négatif ; ligne 4 date d'envoi après aujourd'hui");
});

test("export CSV : le texte qui ressemble à une formule reçoit une apostrophe, les montants et les dates non ; l'import la retire", () => {
  vide();
  E.etat.devis.push(
    { id: 'a', numero: '-12', client: '=HYPERLINK("http://x";"Payer")', objet: '@SOMME', montant: 300.5, dateEnvoi: '2026-10-02', email: '+a@example.com', tel: '+33 6 12 34 56 78', canal: 'email', statut: 'attente', relances: [] },
    { id: 'b', numero: 'D-2', client: "'=SOMME(A1)", objet: '\tTab', montant: 10, dateEnvoi: '2026-10-01', email: '', tel: "'+33 6 12 34 56 78", canal: 'sms', statut: 'attente', relances: [] },
    { id: 'c', numero: 'D-3', client: '\rRetour', objet: 'fin ', montant: 10, dateEnvoi: '2026-10-01', email: '', tel: '', canal: 'email', statut: 'attente', relances: [] },
  );
  C.exporterCSV();
  assert.equal(journal.fichiers[0].contenu, 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances;canal;reponse_le;relances_envoyees;formule_d_appel\r\n'
    + `'-12;"'=HYPERLINK(""http://x"";""Payer"")";'@SOMME;300,5;02/10/2026;'+a@example.com;'+33 6 12 34 56 78;En attente;0;e-mail;;;\r\n`
    + "D-2;''=SOMME(A1);'\tTab;10;01/10/2026;;''+33 6 12 34 56 78;En attente;0;SMS;;;\r\n"
    + `D-3;"'\rRetour";'fin ;10;01/10/2026;;;En attente;0;e-mail;;;`);
  // Imported again, each text comes back exactly as it was, the user's own apostrophes included.
  const { contenu } = journal.fichiers.at(-1);
  vide();
  assert.deepEqual(C.importerCSV(contenu), { ajoutes: 3, erreurs: [] });
  assert.deepEqual(E.etat.devis.map((q) => [q.numero, q.client, q.objet, q.email, q.tel]), [
    ['-12', '=HYPERLINK("http://x";"Payer")', '@SOMME', '+a@example.com', '+33 6 12 34 56 78'],
    ['D-2', "'=SOMME(A1)", '\tTab', '', "'+33 6 12 34 56 78"],
    ['D-3', '\rRetour', 'fin ', '', ''],
  ]);
});

test("l'exemple exporté, effacé et importé à nouveau revient entier, et rien n'est préparé à nouveau", () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  // A client refuses, a follow-up goes.
  C.repondre('d4', 'refuse');
  assert.equal(C.valider('v-d1-1').ok, true);
  const avant = E.etat.devis.map((d) => ({ ...d }));
  C.exporterCSV();
  E.remplacerEtat(E.etatVide());
  assert.deepEqual(C.importerCSV(journal.fichiers.at(-1).contenu), { ajoutes: avant.length, erreurs: [] });
  // The text sent and the answer's note stay in the record and its backups;
  // the spreadsheet carries the status and the days.
  const sansTexte = (r) => {
    const c = { ...r };
    delete c.texte;
    return c;
  };
  const champs = ({ numero, client, objet, montant, dateEnvoi, email, tel, canal, statut, reponse, relances }) =>
    ({ numero, client, objet, montant, dateEnvoi, email, tel, canal, statut, reponse: reponse && { jour: reponse.jour }, relances: relances.map(sansTexte) });
  assert.deepEqual(E.etat.devis.map(champs), avant.map(champs));
  // Nothing for the refused quote, and no first follow-up again for the one sent.
  assert.ok(!E.etat.aValider.some((it) => it.devisId === E.etat.devis[3].id));
  assert.ok(!E.etat.aValider.some((it) => it.devisId === E.etat.devis[0].id && it.n === 1));
});

test("un fichier écrit avant les nouvelles colonnes s'importe toujours, ses états lus", () => {
  vide();
  const ancien = 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances\r\n'
    + 'D-1;Mme A;Porte;2400,5;02/10/2026;a@example.com;;Refusé;1\r\n'
    + 'D-2;M. B;Toit;100;01/10/2026;;06 12 34 56 78;En attente;0\r\n'
    + 'D-3;C;Y;10;30/09/2026;;;Signé;0';
  const r = C.importerCSV(ancien);
  assert.deepEqual(r.erreurs, []);
  assert.deepEqual(E.etat.devis.map((q) => [q.numero, q.statut, q.reponse, q.relances, q.canal]), [
    ['D-1', 'refuse', { jour: '2026-10-12' }, [], 'email'],
    ['D-2', 'attente', undefined, [], 'whatsapp'],
    ['D-3', 'accepte', { jour: '2026-10-12' }, [], 'whatsapp'],
  ]);
});

test('importer un devis déjà là le met à jour ; un devis sans numéro est ajouté', () => {
  vide();
  const q = (autres) => ({ id: 'a', numero: 'D-1', client: 'Mme Martin', objet: 'Cuisine', montant: 100, dateEnvoi: '2026-10-01',
    email: 'm@example.com', tel: '', canal: 'email', statut: 'attente', relances: [], ...autres });
  E.etat.devis.push(
    q({ statut: 'refuse', reponse: { jour: '2026-10-05' }, relances: [{ n: 1, jour: '2026-10-04', heure: '09:00', canal: 'email' }], reporteJusqu: '2026-10-06' }),
    q({ id: 'b', numero: 'D-2', client: 'M. Roy' }),
    q({ id: 'c', numero: '', client: 'Sans numéro' }),
  );
  E.etat.aValider.push({ id: 'v-b-1', type: 'relance', devisId: 'b', n: 1, texte: 'Bonjour', canal: 'email', jour: '2026-10-12', j: 11 });
  const r = C.importerCSV('numero;client;montant;date;objet\n'
    + 'D-1;mme martin;250;01/10/2026;Cuisine et salon\n'
    + 'D-2;M. Roy;300;01/10/2026;\n'
    + 'D-2;Autre client;5;01/10/2026;X\n'
    + ';Sans numéro;100;01/10/2026;Cuisine');
  assert.deepEqual(r, { ajoutes: 2, erreurs: [], misAJour: 2 });
  assert.equal(journal.toasts.at(-1).texte, '2 devis importés, 2 mis à jour.');
  assert.equal(E.etat.journal[0].texte, '2 devis importés, 2 mis à jour.');
  const [a, b] = E.etat.devis;
  // The file's fields change; status, answer, follow-ups, e-mail address and postponement stay.
  assert.deepEqual(a, q({ client: 'mme martin', objet: 'Cuisine et salon', montant: 250, statut: 'refuse', reponse: { jour: '2026-10-05' },
    relances: [{ n: 1, jour: '2026-10-04', heure: '09:00', canal: 'email' }], reporteJusqu: '2026-10-06' }));
  assert.deepEqual([b.id, b.montant, b.objet, b.email], ['b', 300, 'Devis', 'm@example.com']);
  // Its open follow-up still fits (still waiting, none sent since): kept.
  assert.ok(E.etat.aValider.some((it) => it.id === 'v-b-1'));
  assert.deepEqual(E.etat.devis.map((d) => d.client), ['mme martin', 'M. Roy', 'Sans numéro', 'Autre client', 'Sans numéro']);
  assert.equal(F.messageImport({ ajoutes: 0, misAJour: 1, erreurs: [] }), '1 devis mis à jour.');

  // A file that carries the status and the follow-ups sets them, and drops the open item that no longer fits.
  const r2 = C.importerCSV('numero;client;montant;date;statut;reponse_le;relances_envoyees\n'
    + 'D-2;M. Roy;300;01/10/2026;Accepté;11/10/2026;"06/10/2026 08:40 WhatsApp, 09/10/2026 SMS"\n'
    + 'D-1;Mme Martin;250;01/10/2026;En attente;;');
  assert.deepEqual(r2, { ajoutes: 0, erreurs: [], misAJour: 2 });
  assert.deepEqual([E.etat.devis[1].statut, E.etat.devis[1].reponse, E.etat.devis[1].relances], ['accepte', { jour: '2026-10-11' }, [
    { n: 1, jour: '2026-10-06', heure: '08:40', canal: 'whatsapp' }, { n: 2, jour: '2026-10-09', heure: '', canal: 'sms' }]]);
  assert.ok(!E.etat.aValider.some((it) => it.id === 'v-b-1'));
  assert.deepEqual([E.etat.devis[0].statut, 'reponse' in E.etat.devis[0], E.etat.devis[0].relances], ['attente', false, []]);
});

test('les relances et réponses qui ne peuvent pas être vraies refusent leur ligne', () => {
  vide();
  const r = C.importerCSV('client;montant;date;statut;reponse_le;relances_envoyees\n'
    + 'A;1;02/10/2026;Refusé;13/10/2026;\n'
    + 'B;1;02/10/2026;;;01/10/2026 08:00 SMS\n'
    + 'C;1;02/10/2026;;;20/10/2026\n'
    + 'D;1;02/10/2026;;;03/10/2026 fax\n'
    + 'E;1;02/10/2026;Refusé;bientôt;\n'
    + 'F;1;02/10/2026;Refusé;;03/10/2026 08:00 SMS');
  assert.deepEqual(r.erreurs, [
    'ligne 2 date de réponse illisible (attendu 02/10/2026)',
    'ligne 3 relance illisible « 01/10/2026 08:00 SMS » (attendu 07/10/2026 08:40 e-mail)',
    'ligne 4 relance illisible « 20/10/2026 » (attendu 07/10/2026 08:40 e-mail)',
    'ligne 5 relance illisible « 03/10/2026 fax » (attendu 07/10/2026 08:40 e-mail)',
    'ligne 6 date de réponse illisible (attendu 02/10/2026)',
  ]);
  assert.deepEqual(E.etat.devis.map((q) => [q.client, q.statut, q.reponse, q.relances.length]), [['F', 'refuse', { jour: '2026-10-12' }, 1]]);
});

test('les marques de pouces et autres guillemets dans une cellule y restent et ne fusionnent aucune ligne', () => {
  vide();
  const texte = 'client;objet;montant;date\nA;Écran 24";1;02/10/2026\nB;Écran 27";2;02/10/2026\nC;37.8"N x"";3;02/10/2026';
  assert.deepEqual(C.importerCSV(texte), { ajoutes: 3, erreurs: [] });
  assert.deepEqual(E.etat.devis.map((q) => [q.client, q.objet, q.montant]),
    [['A', 'Écran 24"', 1], ['B', 'Écran 27"', 2], ['C', '37.8"N x""', 3]]);
  assert.equal(journal.toasts.at(-1).texte, '3 devis importés.');
});

test("une cellule entre guillemets jamais refermée refuse tout l'import, en nommant la ligne où elle s'est ouverte", () => {
  const cas = [
    ['client;objet;montant;date\nA;"x;y";1;02/10/2026\nB;"ouvert;2;02/10/2026\nC;z;3;02/10/2026', 3],
    // Blank rows count, as in the spreadsheet.
    ['client;objet;montant;date\n\nA;"ouvert;1;02/10/2026\nC;z;3;02/10/2026', 3],
  ];
  for (const [texte, ligne] of cas) {
    remettre();
    E.remplacerEtat(E.etatExemple('2026-10-12'));
    const avant = JSON.stringify(E.etat);
    const r = C.importerCSV(texte);
    assert.equal(r.ajoutes, 0);
    assert.equal(F.messageImport(r), `Guillemet non refermé à la ligne ${ligne} : aucun devis importé. `
      + 'Corrigez cette ligne (ou doublez le guillemet) puis recommencez.');
    assert.equal(JSON.stringify(E.etat), avant, "rien d'importé, l'exemple intact");
    assert.deepEqual([journal.ecrits, ecran.length], [0, 0]);
  }
  // Quotes that close, even across lines, import as before.
  vide();
  assert.deepEqual(C.importerCSV('client;objet;montant;date\nA;"Porte 40"" isolante";1;02/10/2026\nB;"deux\nlignes";2;02/10/2026'),
    { ajoutes: 2, erreurs: [] });
  assert.deepEqual(E.etat.devis.map((q) => q.objet), ['Porte 40" isolante', 'deux\nlignes']);
});
