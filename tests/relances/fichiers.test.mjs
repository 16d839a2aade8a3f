import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, reponses, stocke, ecran } from './kit.mjs';

const E = await import('../../outils/relances/etat.js');
const { boucle } = await import('../../outils/relances/boucle.js');
const F = await import('../../outils/relances/fichiers.js');

const NB = '\u00a0';
// Every save raises the record's revision; these tests look at everything else.
const sansRevision = ({ revision, ...r }) => r;
const vide = () => { remettre(); return E.remplacerEtat(E.etatVide()); };
const EXEMPLE_CSV = 'numero;client;objet;montant;date_envoi;email;telephone\r\n'
  + 'D-2026-050;Mme Martin;Pose cuisine;4 200,00;02/10/2026;m.martin@example.com;';

test("the import dialog's own sample", () => {
  vide();
  assert.deepEqual(F.importerCSV(EXEMPLE_CSV), { ajoutes: 1, erreurs: [] });
  const [q] = E.etat.devis;
  assert.deepEqual({ ...q, id: '' }, {
    id: '', numero: 'D-2026-050', client: 'Mme Martin', objet: 'Pose cuisine', montant: 4200,
    dateEnvoi: '2026-10-02', email: 'm.martin@example.com', tel: '', canal: 'email', statut: 'attente', relances: [],
  });
  assert.deepEqual(E.etat.journal.map((l) => l.texte), ['1 devis importé.', `<b>Passage</b>${NB}: 1 devis vérifié. 1 relance préparée (Mme Martin).`]);
  assert.equal(stocke().devis.length, 1);
  assert.deepEqual(ecran.map((e) => e[0]), ['rendre', 'animerTotal']);
});

test('column aliases', () => {
  const cas = [
    // [header line, data line, expected fields]
    ['Client;Montant TTC (€);Date d\'envoi;E-mail;Tél.;N° du devis;Désignation',
      'Dupont;1.234,56;2/10/26;d@example.com;06 11;F-9;Volets PVC',
      { client: 'Dupont', montant: 1234.56, dateEnvoi: '2026-10-02', email: 'd@example.com', tel: '06 11', numero: 'F-9', objet: 'Volets PVC', canal: 'email' }],
    ['Nom du client,Total,Envoyé,Courriel,Portable,Ref,Libellé',
      'Durand,12 €,2026-10-02,,0611,R1,', { client: 'Durand', montant: 12, dateEnvoi: '2026-10-02', email: '', tel: '0611', numero: 'R1', objet: 'Devis', canal: 'whatsapp' }],
    ['societe\tprix\tdate\tmail\tmobile\tdevis\ttravaux',
      'SCI\t"2 400,50"\t02.10.2026\ts@example.com\t\t7\tToit', { client: 'SCI', montant: 2400.5, dateEnvoi: '2026-10-02', email: 's@example.com', numero: '7', objet: 'Toit' }],
    ['client;HT;date envoi;N°;description', 'A;1,250;02/10/2026;55;Porte',
      { client: 'A', montant: 1.25, numero: '', objet: 'Porte' }],
    // The first alias with a value wins; an empty cell lets the next alias speak. Each alias
    // looks at its first matching column only: "tel" finds "telephone" again, not "tel".
    ['client;nom;montant;total;date;telephone;tel', ';Martin;;300;02/10/2026;;0699',
      { client: 'Martin', montant: 300, tel: '' }],
  ];
  for (const [tete, ligne, attendu] of cas) {
    vide();
    const r = F.importerCSV(tete + '\n' + ligne);
    assert.deepEqual(r, { ajoutes: 1, erreurs: [] }, tete);
    const q = E.etat.devis[0];
    for (const [k, v] of Object.entries(attendu)) assert.equal(q[k], v, tete + ' → ' + k);
  }
});

test('refused rows, with their line numbers counted without blank lines', () => {
  vide();
  const texte = '\uFEFFclient;montant;date\n\nA;10;02/10/2026\n;10;02/10/2026\n\n  \nB;abc;02/10/2026\nC;5;\nD;5;2026/10/02\nE;1e999;02/10/2026\n"";5;02/10/2026\nF;5;02/10/2026';
  const r = F.importerCSV(texte);
  assert.deepEqual(r, { ajoutes: 2, erreurs: [
    'ligne 3 sans client', 'ligne 4 montant illisible', 'ligne 5 date illisible (attendu 02/10/2026)',
    'ligne 6 date illisible (attendu 02/10/2026)', 'ligne 7 montant illisible', 'ligne 8 sans client'] });
  assert.deepEqual(E.etat.devis.map((q) => q.client), ['A', 'F']);
  assert.equal(F.messageImport(r), `2 devis importés, 6 ligne(s) ignorée(s) : ligne 3 sans client ; ligne 4 montant illisible`);
});

test('import results as the dialog shows them; nothing changes when nothing reads', () => {
  vide();
  const cas = [
    ['client;montant;date', { ajoutes: 0, erreurs: [] }, "Aucun devis reconnu. Vérifiez la ligne d'en-tête."],
    ['', { ajoutes: 0, erreurs: [] }, "Aucun devis reconnu. Vérifiez la ligne d'en-tête."],
    ['nom_fichier;montant;date\nx;1;02/10/2026\ny;2;02/10/2026', null, null],
    ['objet;montant;date\nx;1;02/10/2026', { ajoutes: 0, erreurs: ['ligne 2 sans client'] }, 'ligne 2 sans client'],
  ];
  for (const [texte, attendu, message] of cas) {
    const r = F.importerCSV(texte);
    if (attendu) assert.deepEqual(r, attendu);
    if (message) assert.equal(F.messageImport(r), message);
  }
  // "nom_fichier" folds to "nom fichier", which the alias "nom" takes.
  assert.equal(E.etat.devis.length, 2);
  vide();
  F.importerCSV('objet;montant;date\nx;1;02/10/2026');
  assert.deepEqual([E.etat.devis, E.etat.journal, journal.ecrits, ecran.length], [[], [], 0, 0]);
  assert.equal(F.messageImport({ ajoutes: 3, erreurs: [] }), '3 devis importés.');
  assert.equal(F.messageImport({ ajoutes: 1, erreurs: ['ligne 4 montant illisible'] }),
    '1 devis importé, 1 ligne(s) ignorée(s) : ligne 4 montant illisible');
});

test('importing onto the example replaces it, keeping the delays but not the signature', () => {
  remettre();
  const s = E.remplacerEtat(E.etatExemple('2026-10-12'));
  s.reglages.r1 = 4;
  s.decalage = 2;
  s.devis.push({ id: 'd-main', client: 'À la main', montant: 5, dateEnvoi: '2026-10-12', statut: 'attente', relances: [] });
  F.importerCSV('client;montant;date\nA;10;02/10/2026\nB;20;01/10/2026\nC;30;12/10/2026');
  assert.equal(E.etat.exemple, false);
  assert.deepEqual(E.etat.reglages, { signature: '', r1: 4, r2: 12, arret: 20 });
  assert.equal(E.etat.decalage, 0);
  assert.deepEqual(E.etat.devis.map((q) => q.client), ['A', 'B', 'C']);
  assert.deepEqual(E.etat.journal.map((l) => l.texte), ['3 devis importés.',
    `<b>Passage</b>${NB}: 3 devis vérifiés. 2 relances préparées (A, B).`]);
  assert.deepEqual(E.etat.aValider.map((it) => it.devisId), [E.etat.devis[1].id, E.etat.devis[0].id]);
});

test('thousands of rows in one millisecond get thousands of ids', () => {
  vide();
  const lignes = ['client;montant;date'];
  for (let i = 0; i < 5000; i++) lignes.push(`C${i};${i};02/10/2026`);
  const maintenant = Date.now;
  Date.now = () => 1790000000000;
  try {
    F.importerCSV(lignes.join('\n'));
    F.importerCSV(lignes.join('\n'));
  } finally {
    Date.now = maintenant;
  }
  assert.equal(E.etat.devis.length, 10000);
  assert.equal(new Set(E.etat.devis.map((q) => q.id)).size, 10000);
});

test('CSV export: columns, values, file name', () => {
  vide();
  E.etat.devis.push(
    { id: 'a', numero: 'D-1', client: 'Mme A', objet: 'Porte; fenêtre', montant: 2400.5, dateEnvoi: '2026-10-02', email: 'a@example.com', tel: '06', canal: 'email', statut: 'accepte', relances: [{ n: 1 }] },
    { id: 'b', client: 'B "le grand"', objet: 'X', montant: 2480, dateEnvoi: '2026-01-09', email: '', tel: '', statut: 'bizarre' },
    { id: 'c', numero: '', client: 'C', objet: 'Y', montant: 10, dateEnvoi: '2026-12-31', email: '', tel: '', statut: 'classe', relances: [] },
  );
  E.etat.filtre = 'clos';
  F.exporterCSV();
  assert.deepEqual(journal.fichiers, [{
    nom: 'devis-2026-10-12-0900.csv', type: 'text/csv;charset=utf-8',
    contenu: 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances\r\n'
      + 'D-1;Mme A;"Porte; fenêtre";2400,5;02/10/2026;a@example.com;06;Accepté;1\r\n'
      + ';"B ""le grand""";X;2480;09/01/2026;;;bizarre;0\r\n'
      + ';C;Y;10;31/12/2026;;;Classé sans suite;0',
  }]);
  vide();
  F.exporterCSV();
  assert.equal(journal.fichiers[0].contenu, 'numero;client;objet;montant;date_envoi;email;telephone;statut;relances');
});

test('an exported file imported again gives waiting quotes with no follow-up', () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  F.exporterCSV();
  E.remplacerEtat(E.etatVide());
  assert.deepEqual(F.importerCSV(journal.fichiers[0].contenu), { ajoutes: 8, erreurs: [] });
  const ex = E.etatExemple('2026-10-12').devis;
  E.etat.devis.forEach((q, i) => {
    for (const k of ['numero', 'client', 'objet', 'montant', 'dateEnvoi', 'email', 'tel']) assert.equal(q[k], ex[i][k]);
    assert.deepEqual([q.statut, q.relances, q.canal], ['attente', [], ex[i].email ? 'email' : 'whatsapp']);
  });
});

test('backup: the whole record, indented by two spaces', () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  E.etat.decalage = 3;
  F.sauvegarder();
  const [f] = journal.fichiers;
  assert.equal(f.nom, 'relances-sauvegarde-2026-10-12-0900.json');
  assert.equal(f.type, 'application/json');
  assert.equal(f.contenu, JSON.stringify(E.etat, null, 2));
  assert.ok(f.contenu.startsWith('{\n  "version": 1,\n  "exemple": true,\n  "reglages": {\n    "signature"'));
  assert.deepEqual(JSON.parse(f.contenu), E.etat);
});

test('restoring a backup', () => {
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  boucle('ouverture');
  const texte = JSON.stringify(E.etat, null, 2);
  vide();
  assert.equal(F.restaurerTexte(texte), true);
  assert.deepEqual(sansRevision(E.etat), sansRevision(JSON.parse(texte)));
  assert.deepEqual(stocke(), E.etat);
  assert.deepEqual(journal.toasts.at(-1), { texte: `Sauvegarde restaurée${NB}: 8 devis.`, duree: 4200 });
  // No pass runs on a restore.
  assert.equal(E.etat.journal.length, 6);
  // Settings completed by the defaults; keys the tool does not use stay.
  F.restaurerTexte(JSON.stringify({ devis: [], reglages: { r1: 3, theme: 'sombre' } }));
  assert.deepEqual(E.etat.reglages, { signature: '', r1: 3, r2: 12, arret: 20, theme: 'sombre' });
});

test('a backup that repeats a quote id: the first keeps it, the others get their own', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const q = (client) => ({ id: 'd1', client, objet: 'x', montant: 100, dateEnvoi: '2026-10-01', canal: 'email', statut: 'attente', relances: [] });
  assert.equal(F.restaurerTexte(JSON.stringify({ devis: [q('A'), q('B'), q('C')] })), true);
  const ids = E.etat.devis.map((d) => d.id);
  assert.equal(ids[0], 'd1');
  assert.equal(new Set(ids).size, 3);
  assert.deepEqual(E.etat.devis.map((d) => d.client), ['A', 'B', 'C']);
  assert.equal(E.devisPar(ids[1]).client, 'B');
  assert.deepEqual(stocke().devis.map((d) => d.id), ids);
});

test('malformed backups are refused whole or repaired, never stored malformed', () => {
  const REFUS = "Ce fichier n'est pas une sauvegarde des relances.";
  const refuses = ['', 'pas du json', '{"devis":', 'null', '[]', '42', '"devis"', '{}', '{"devis":{}}',
    '{"devis":"abc"}', '{"devis":[1,2,3]}', '{"devis":[null]}', '{"devis":[{"client":"sans id"}]}',
    '{"devis":[{"id":7}]}', '{"devis":[{"id":"d1"},[]]}', '{"devis":[{"id":"d1"},"d2"]}'];
  for (const texte of refuses) {
    remettre();
    E.remplacerEtat(E.etatExemple('2026-10-12'));
    const avant = JSON.stringify(E.etat);
    assert.equal(F.restaurerTexte(texte), false, texte);
    assert.deepEqual(journal.toasts, [{ texte: REFUS, duree: 4200 }], texte);
    assert.equal(JSON.stringify(E.etat), avant, texte);
    assert.equal(stocke(), undefined, texte);
    assert.equal(ecran.length, 0, texte);
  }
  const repares = [
    '{"devis":[]}',
    '{"devis":[{"id":"d1","client":"A","montant":"12","statut":"attente","dateEnvoi":"2026-10-01"}],"aValider":null,"journal":"x"}',
    '{"devis":[{"id":"d1","relances":"deux","client":{"a":1},"numero":42,"reponse":3}],"aValider":[null,1,{"id":"v-d1-1"}],"journal":[1,null,{"texte":"ok"}]}',
    '{"devis":[],"reglages":"abc","decalage":"3","derniereBoucle":5,"filtre":["x"],"exemple":"oui"}',
    '{"devis":[],"reglages":[1,2],"decalage":-4}',
  ];
  for (const texte of repares) {
    remettre();
    E.remplacerEtat(E.etatVide());
    assert.equal(F.restaurerTexte(texte), true, texte);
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

test('reloading the example, erasing everything, erasing the example', () => {
  // Reloading with quotes asks, and a refusal changes nothing.
  remettre();
  const s = E.remplacerEtat(E.etatVide());
  s.reglages.signature = 'Moi';
  s.devis.push({ id: 'x', client: 'X', montant: 1, statut: 'attente', dateEnvoi: '2026-10-12', relances: [] });
  reponses.push(false);
  assert.equal(F.rechargerExemple(), false);
  assert.deepEqual(journal.confirmations, ['Remplacer vos données par l\'exemple ?']);
  assert.equal(E.etat.devis.length, 1);
  assert.equal(F.rechargerExemple(), true);
  assert.equal(E.etat.exemple, true);
  assert.equal(E.etat.reglages.signature, 'Vovidi Dizor\nMenuiserie Dizor');
  assert.deepEqual(E.etat.aValider.map((it) => it.id), ['v-d2-2', 'v-d1-1', 'v-d3-1', 'c-d4']);
  // The state was replaced before the wrapper noted the total: no count from the old figure.
  assert.deepEqual(ecran.at(-1), ['animerTotal', 20770, 20770]);
  // With no quote, nothing is asked.
  remettre();
  E.remplacerEtat(E.etatVide());
  assert.equal(F.rechargerExemple(), true);
  assert.deepEqual(journal.confirmations, []);

  // "Tout effacer" keeps the settings whole; the first pass comes with the next day check.
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12')).reglages.r1 = 6;
  reponses.push(false);
  assert.equal(F.toutEffacer(), false);
  assert.equal(E.etat.devis.length, 8);
  assert.equal(F.toutEffacer(), true);
  assert.deepEqual(journal.confirmations, ['Effacer tous les devis, relances et le journal ?', 'Effacer tous les devis, relances et le journal ?']);
  assert.deepEqual(sansRevision(E.etat), { ...E.etatVide(), reglages: { signature: 'Vovidi Dizor\nMenuiserie Dizor', r1: 6, r2: 12, arret: 20 } });
  assert.deepEqual(stocke(), E.etat);

  // "Effacer l'exemple et commencer" empties the signature.
  remettre();
  E.remplacerEtat(E.etatExemple('2026-10-12'));
  assert.equal(F.viderExemple(), true);
  assert.deepEqual(journal.confirmations, ['Effacer les devis d\'exemple pour saisir les vôtres ?']);
  assert.deepEqual(sansRevision(E.etat), E.etatVide());
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 0, 0]]);
});

test('restoring through the file chooser', async () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const choisir = Elv.choisirFichier;
  const demandes = [];
  Elv.choisirFichier = async (accept) => { demandes.push(accept); return { nom: 's.json', texte: '{"devis":[{"id":"d1"}]}' }; };
  try {
    assert.equal(await F.restaurer(), true);
    assert.deepEqual(demandes, ['.json,application/json']);
    assert.equal(E.etat.devis.length, 1);
  } finally {
    Elv.choisirFichier = choisir;
  }
});
