import { test } from 'node:test';
import assert from 'node:assert/strict';
import { csv, colonne } from '../../../outils/commun/csv.js';

test("le séparateur est choisi d'après la première ligne", () => {
  const cas = [
    ['a;b,c\n1;2,3', [['a', 'b,c'], ['1', '2,3']]],
    ['a,b,c;d\n1,2,3;4', [['a', 'b', 'c;d'], ['1', '2', '3;4']]],
    ['abc\nd,e', [['abc'], ['d,e']]],
    ['a\tb;c\tx\n1\t2;3\t4', [['a', 'b;c', 'x'], ['1', '2;3', '4']]],
    ['a;b\t\n1;2\t', [['a', 'b\t'], ['1', '2\t']]],
    // Separators inside quoted cells do not count; a lone CR does not end the first line here.
    ['"a,b,c";d\n1;2', [['a,b,c', 'd'], ['1', '2']]],
    ['Client;"Montant (HT, €, hors remise)";"Date d\'envoi, jj/mm/aaaa"\nA;1;2',
      [['Client', 'Montant (HT, €, hors remise)', "Date d'envoi, jj/mm/aaaa"], ['A', '1', '2']]],
    ['"a;b;c",d,e\n1,2,3', [['a;b;c', 'd', 'e'], ['1', '2', '3']]],
    ['"x\ny;z;w",a,b\n1,2,3', [['x\ny;z;w', 'a', 'b'], ['1', '2', '3']]],
    // A quote inside a cell opens nothing, in the first line either.
    ['Écran 24",a,b;c\n1,2,3', [['Écran 24"', 'a', 'b;c'], ['1', '2', '3']]],
    ['a,b\rc;d;e', [['a,b'], ['c', 'd', 'e']]],
    ['a;b\r\nc,d,e,f', [['a', 'b'], ['c,d,e,f']]],
  ];
  for (const [texte, attendu] of cas) assert.deepEqual(csv.lire(texte), attendu, JSON.stringify(texte));
});

test("csv.analyser nomme la ligne où a commencé un guillemet resté ouvert jusqu'à la fin", () => {
  const cas = [
    ['a;b\n1;2', 0],
    ['a;"b"\n"1\n2";3', 0],
    ['a;b\n1;2 "pouces\n3;4\n5;6', 0],
    ['a;b\n1;"2 pouces\n3;4\n5;6', 2],
    // Rows of the file, blank ones counted.
    ['a;b\n\n\n1;2\n"x', 5],
    ['"a', 1],
    ['a;"b"\nc;"d', 2],
    ['\ufeff"', 1],
    ['', 0],
  ];
  for (const [texte, ligne] of cas) {
    const r = csv.analyser(texte);
    assert.equal(r.guillemet, ligne, JSON.stringify(texte));
    assert.deepEqual(r.lignes, csv.lire(texte));
  }
  assert.deepEqual(csv.enregistrements(csv.lire('a;b\n1;2')), csv.objets('a;b\n1;2'));
});

test('csv.lire lit les guillemets, les fins de ligne et les lignes vides', () => {
  const cas = [
    ['x;"a;b ""c"""\n', [['x', 'a;b "c"']]],
    ['"l1\r\nl2";z', [['l1\r\nl2', 'z']]],
    ['a;b\r\n1;2\r\n', [['a', 'b'], ['1', '2']]],
    ['a;b\r1;2\r', [['a', 'b'], ['1', '2']]],
    ['a;b\n\n;;\n   \n\t;\u00a0\n1;2', [['a', 'b'], ['1', '2']]],
    ['\ufeffa;b\n1;2', [['a', 'b'], ['1', '2']]],
    // A quote opens a quoted cell only as its first character; anywhere else it is text.
    ['ab"c;d"e;f', [['ab"c', 'd"e', 'f']]],
    ['"ab"c;d', [['abc', 'd']]],
    ['a;"unclosed\n1;2', [['a', 'unclosed\n1;2']]],
    ['"";x', [['', 'x']]],
    ['"a"""', [['a"']]],
    ['a;b\n1', [['a', 'b'], ['1']]],
    [' a ; b ', [[' a ', ' b ']]],
    ['', []],
    [null, []],
    ['\ufeff', []],
    ['\n\r\n\r', []],
  ];
  for (const [texte, attendu] of cas) assert.deepEqual(csv.lire(texte), attendu, JSON.stringify(texte));
});

test("csv.objets nomme les champs d'après l'en-tête replié", () => {
  assert.deepEqual(csv.objets("Client;Date d'envoi;Montant (€)\n Dupont ; 12/10/2026 ;1 250,50\n"),
    [{ client: 'Dupont', 'date d envoi': '12/10/2026', montant: '1 250,50' }]);
  assert.deepEqual(csv.objets('Client;Montant'), []);
  assert.deepEqual(csv.objets(''), []);
  // Shorter lines give "", longer ones are cut, blank lines are skipped.
  assert.deepEqual(csv.objets('a;b;c\n1\n\n;;\n4;5;6;7'),
    [{ a: '1', b: '', c: '' }, { a: '4', b: '5', c: '6' }]);
  // Two headers folding to one name: the later value, at the first place.
  const [doublon] = csv.objets('Nom;Ville;NOM\nx;y;z');
  assert.deepEqual(Object.entries(doublon), [['nom', 'z'], ['ville', 'y']]);
  // Only the header's fields are listed and written out.
  assert.equal(JSON.stringify(doublon), '{"nom":"z","ville":"y"}');
});

test("colonne prend le premier champ, dans l'ordre de l'en-tête, qui commence par un nom", () => {
  const [r] = csv.objets('Date de fin;Date d envoi;Montant HT;Montant TTC\n01/11/2026;12/10/2026;;1200');
  const cas = [
    [['date d envoi', 'date'], '12/10/2026'],
    [['date'], '01/11/2026'],
    [['montant'], ''],
    [['montant ttc'], '1200'],
    [['montant', 'montant ttc'], '1200'],
    [['client', 'nom'], ''],
    [[], ''],
  ];
  for (const [noms, attendu] of cas) assert.equal(colonne(r, ...noms), attendu, noms.join(' | '));
  const [vide] = csv.objets('Date de fin;Date d envoi\n;12/10/2026');
  assert.equal(colonne(vide, 'date'), '');
  // Header order holds even for headers an object would list first.
  const [chiffres] = csv.objets('Référence;2026\nR1;X');
  assert.equal(colonne(chiffres, ''), 'R1');
  assert.equal(colonne({ client: 'A' }, 'cli'), 'A');
  assert.equal(colonne(null, 'a'), '');
});

test('csv.ecrire ne met entre guillemets que ce qui en a besoin et joint les lignes par CR LF', () => {
  const colonnes = [
    { titre: 'Client', cle: 'client' },
    { titre: 'Montant; TTC', val: (r) => r.montant * 2 },
    { titre: 'Note', cle: 'note', val: 'pas une fonction' },
  ];
  const lignes = [
    { client: 'a;b', montant: 1, note: 'a,b' },
    { client: 'dit "oui"', montant: 2.5, note: 'x\ty' },
    { client: 'l1\nl2', montant: 0, note: null },
    { client: 'cr\r', montant: 3, note: '  espaces  ' },
  ];
  assert.equal(csv.ecrire(colonnes, lignes), [
    'Client;"Montant; TTC";Note',
    '"a;b";2;a,b',
    '"dit ""oui""";5;x\ty',
    '"l1\nl2";0;',
    '"cr\r";6;  espaces  ',
  ].join('\r\n'));
  assert.equal(csv.ecrire(colonnes, []), 'Client;"Montant; TTC";Note');
});

test('ce que csv.ecrire écrit, csv.lire le relit', () => {
  const colonnes = [{ titre: 'a', cle: 'a' }, { titre: 'b', cle: 'b' }];
  const lignes = [{ a: 'x;"y"', b: 'l1\r\nl2' }, { a: 'é €', b: '' }];
  assert.deepEqual(csv.lire(csv.ecrire(colonnes, lignes)),
    [['a', 'b'], ['x;"y"', 'l1\r\nl2'], ['é €', '']]);
});

test("desamorcer garde comme texte ce qui ressemble à une formule ; rearmer retire à nouveau l'apostrophe", () => {
  const cas = [
    ['=HYPERLINK("http://x";"clic")', `'=HYPERLINK("http://x";"clic")`],
    ['+33 6 12 34 56 78', "'+33 6 12 34 56 78"],
    ['-2+3', "'-2+3"],
    ['@SOMME(A1)', "'@SOMME(A1)"],
    ['\t=1', "'\t=1"],
    ['\r=1', "'\r=1"],
    ['Mme = Lefèvre', 'Mme = Lefèvre'],
    // A leading apostrophe of the user's own is protected too, so reading takes off only the added one.
    ["'déjà", "''déjà"],
    [' x', "' x"],
    ['x\t', "'x\t"],
    ['', ''],
    [-300, -300],
    [null, null],
  ];
  for (const [v, attendu] of cas) {
    assert.equal(csv.desamorcer(v), attendu, JSON.stringify(v));
    assert.equal(csv.rearmer(csv.desamorcer(v)), v, JSON.stringify(v));
  }
  assert.equal(csv.ecrire([{ titre: 'c', val: (r) => csv.desamorcer(r) }], ['\r=1', '=a;b']), `c\r\n"'\r=1"\r\n"'=a;b"`);
});

test("des guillemets qui n'ouvrent aucune cellule sont des caractères de la cellule", () => {
  const cas = [
    // Inch marks in subjects no longer swallow the next rows.
    ['client;objet;montant\nA;Écran 24";1\nB;Écran 27";2', [['client', 'objet', 'montant'], ['A', 'Écran 24"', '1'], ['B', 'Écran 27"', '2']]],
    ['a;x"";b', [['a', 'x""', 'b']]],
    ['a;37.8"N;2.3"E', [['a', '37.8"N', '2.3"E']]],
    ['a;Porte 40" isolante "bois";b', [['a', 'Porte 40" isolante "bois"', 'b']]],
    ['a;"dit ""oui""";b', [['a', 'dit "oui"', 'b']]],
    ['"a";"b"\r\n"1";"2"', [['a', 'b'], ['1', '2']]],
    ['a,"b ""c""",d', [['a', 'b "c"', 'd']]],
    // A space before the quote: the quote is text (spreadsheets write none there).
    ['a; "b";c', [['a', ' "b"', 'c']]],
    ['a\t24"\tb', [['a', '24"', 'b']]],
  ];
  for (const [texte, attendu] of cas) {
    assert.deepEqual(csv.lire(texte), attendu, JSON.stringify(texte));
    assert.equal(csv.analyser(texte).guillemet, 0, JSON.stringify(texte));
  }
});

test('csv.analyser donne à chaque ligne son rang dans le fichier, lignes vides comptées', () => {
  const cas = [
    ['a;b\n1;2\n3;4', [1, 2, 3]],
    ['a;b\n\n1;2\r\n\r\n\r\n3;4', [1, 3, 6]],
    ['\n\na;b\n1;2', [3, 4]],
    ['a;b\r1;2\r\r3;4', [1, 2, 4]],
    // A line end inside a quoted cell stays in the row, as the spreadsheet shows it.
    ['a;b\n"x\ny\nz";2\n3;4', [1, 2, 3]],
    [';;\na;b\n   \n1;2', [2, 4]],
  ];
  for (const [texte, rangs] of cas) assert.deepEqual(csv.analyser(texte).rangs, rangs, JSON.stringify(texte));
});

test('ce que desamorcer protège revient exactement, apostrophe de tête ou blancs des bords compris', () => {
  const cas = ["'=SOMME(A1)", "'+33 6", "'déjà", "''", "'", '\tTab', '\rcr', 'fin ', ' début', '\t', ' ', 'a\r', '=1;2', '-5', 'Mme A', ''];
  const colonnes = [{ titre: 'v', val: (r) => csv.desamorcer(r) }, { titre: 'k', val: () => 'x' }];
  for (const v of cas) {
    const [r] = csv.objets(csv.ecrire(colonnes, [v]));
    assert.equal(r.v, v, JSON.stringify(v));
  }
  // Cells the export did not protect are trimmed as ever, and a user's own apostrophe before a letter stays.
  assert.deepEqual(csv.objets("a;b;c\n  x  ;'abc;  '=1  "), [{ a: 'x', b: "'abc", c: '=1' }]);
});
