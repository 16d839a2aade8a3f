// Days are local calendar days: the zone is fixed to France so that the change
// to summer time falls inside the cases.
process.env.TZ = 'Europe/Paris';

const { test } = await import('node:test');
const assert = (await import('node:assert/strict')).default;
const d = await import('../../../outils/commun/dates.js');

const N = '\u00a0';

test('iso et versDate vont des jours ISO aux minuits locaux et retour', () => {
  assert.equal(d.iso(new Date(2026, 9, 12, 23, 59)), '2026-10-12');
  assert.equal(d.iso(new Date(2026, 0, 5)), '2026-01-05');
  const date = d.versDate('2026-10-12');
  assert.deepEqual([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours()], [2026, 9, 12, 0]);
  // Out of range parts carry over as in calendar arithmetic.
  assert.equal(d.iso(d.versDate('2026-02-31')), '2026-03-03');
  assert.equal(d.iso(d.versDate('2026-03-29')), '2026-03-29');
  assert.ok(Number.isNaN(d.versDate('n importe quoi').getTime()));
});

test("ajouterJours et ecartJours comptent des jours du calendrier, heure d'été ou non", () => {
  const ajouts = [
    ['2026-10-31', 1, '2026-11-01'],
    ['2026-03-01', -1, '2026-02-28'],
    ['2028-02-28', 1, '2028-02-29'],
    ['2026-03-28', 1, '2026-03-29'],
    ['2026-03-28', 2, '2026-03-30'],
    ['2026-10-24', 2, '2026-10-26'],
    ['2026-12-31', 1, '2027-01-01'],
    ['2026-10-12', 0, '2026-10-12'],
    ['2026-10-12', -365, '2025-10-12'],
  ];
  for (const [de, n, attendu] of ajouts) assert.equal(d.ajouterJours(de, n), attendu, `${de} + ${n}`);
  const ecarts = [
    ['2026-03-28', '2026-03-30', 2],
    ['2026-10-24', '2026-10-26', 2],
    ['2026-10-12', '2026-10-07', -5],
    ['2026-01-01', '2027-01-01', 365],
    ['2026-10-12', '2026-10-12', 0],
  ];
  for (const [de, a, attendu] of ecarts) assert.equal(d.ecartJours(de, a), attendu, `${de} → ${a}`);
  for (const [de, a] of [['abc', '2026-10-12'], ['2026-10-12', ''], ['2026-10', '2026-10-12']]) {
    assert.ok(Number.isNaN(d.ecartJours(de, a)), `${de} → ${a}`);
  }
});

test('les formes de date', () => {
  const cas = [
    // [day, dateLongue, dateMoyenne, dateCourte, dateNum, jourSemaine, jourMois]
    ['2026-10-12', 'lundi 12 octobre', '12 octobre 2026', '12 oct.', '12/10/2026', 'lundi', '12 octobre'],
    ['2026-10-01', 'jeudi 1er octobre', '1 octobre 2026', '1 oct.', '01/10/2026', 'jeudi', '1er octobre'],
    ['2026-02-01', 'dimanche 1er février', '1 février 2026', '1 févr.', '01/02/2026', 'dimanche', '1er février'],
    ['2026-07-14', 'mardi 14 juillet', '14 juillet 2026', '14 juil.', '14/07/2026', 'mardi', '14 juillet'],
    ['2026-08-15', 'samedi 15 août', '15 août 2026', '15 août', '15/08/2026', 'samedi', '15 août'],
    ['2026-12-25', 'vendredi 25 décembre', '25 décembre 2026', '25 déc.', '25/12/2026', 'vendredi', '25 décembre'],
    ['mauvais', '', '', '', '', '', ''],
  ];
  // Forms are kept per day: asked again, and again after more days than are
  // kept (the kept ones let go), each is still its own day's.
  for (const tour of ['premier', 'second', 'après 6 000 autres jours']) {
    if (tour.startsWith('après')) {
      for (let i = 0; i < 6000; i++) {
        const jour = d.ajouterJours('2000-01-01', i);
        assert.equal(d.ecartJours('2000-01-01', jour), i);
        assert.equal(d.dateNum(jour).slice(-4), jour.slice(0, 4));
      }
    }
    for (const [jour, longue, moyenne, courte, num, semaine, jourMois] of cas) {
      assert.deepEqual(
        [d.dateLongue(jour), d.dateMoyenne(jour), d.dateCourte(jour), d.dateNum(jour), d.jourSemaine(jour), d.jourMois(jour)],
        [longue, moyenne, courte, num, semaine, jourMois], `${jour} (${tour})`);
    }
  }
});

test('lireDate lit les dates saisies et importées', () => {
  const cas = [
    ['12/10/2026', '2026-10-12'],
    ['12/10/26', '2026-10-12'],
    ['2026-10-12', '2026-10-12'],
    ['12.10.2026', '2026-10-12'],
    ['12-10-2026', '2026-10-12'],
    ['12/10-2026', '2026-10-12'],
    ['2/3/2026', '2026-03-02'],
    ['  02/10/2026 00:00 ', '2026-10-02'],
    ['\u00a012/10/2026\ufeff', '2026-10-12'],
    ['2026-1-5', '2026-01-05'],
    ['2026-10-12T08:30:00', '2026-10-12'],
    ['29/02/2028', '2028-02-29'],
    ['29/02/2000', '2000-02-29'],
    ['31/12/2026', '2026-12-31'],
    ['12/10/2', ''],
    ['2026/10/12', ''],
    ['12 octobre 2026', ''],
    ['', ''],
    [null, ''],
    [0, ''],
    // Days that are no day of the calendar.
    ['31/02/2026', ''],
    ['45/13/2026', ''],
    ['29/02/2026', ''],
    ['29/02/1900', ''],
    ['31/04/2026', ''],
    ['00/10/2026', ''],
    ['12/00/2026', ''],
    ['2026-13-01', ''],
    ['2026-02-30', ''],
    // Only years from 1900 to 2100, four digits or two (20xx): a slip of the
    // keyboard is refused, never counted from.
    ['12/10/202', ''],
    ['12/10/20261', ''],
    ['12/10/0026', ''],
    ['12/10/0999', ''],
    ['31/12/1899', ''],
    ['01/01/1900', '1900-01-01'],
    ['31/12/2100', '2100-12-31'],
    ['01/01/2101', ''],
    ['0026-10-12', ''],
    ['20261-10-12', ''],
    ['2026-10-123', ''],
    ['12/10/99', '2099-10-12'],
    ['12/10/00', '2000-10-12'],
  ];
  for (const [entree, attendu] of cas) assert.equal(d.lireDate(entree), attendu, JSON.stringify(entree));
});

test('heures : forme parlée, minutes et retour', () => {
  const paroles = [
    ['09:30', `9${N}h${N}30`],
    ['12:00', `12${N}h`],
    ['08:05', `8${N}h${N}05`],
    ['14', `14${N}h`],
    ['', ''],
    [null, ''],
  ];
  for (const [entree, attendu] of paroles) assert.equal(d.heure(entree), attendu, String(entree));
  const minutes = [['09:30', 570], ['00:00', 0], ['23:59', 1439], ['7', 420]];
  for (const [entree, attendu] of minutes) assert.equal(d.minutes(entree), attendu, entree);
  const retours = [[570, '09:30'], [0, '00:00'], [1439, '23:59'], [65, '01:05']];
  for (const [entree, attendu] of retours) assert.equal(d.hm(entree), attendu, String(entree));
});

test("aujourdhui et maintenant sont fixés en mode démonstration et lisent l'horloge sinon", () => {
  assert.equal(d.aujourdhui(true), '2026-10-12');
  assert.equal(d.maintenant(true), '09:00');
  assert.equal(d.aujourdhui(false), d.iso(new Date()));
  assert.match(d.maintenant(false), /^\d\d:\d\d$/);
  assert.match(d.horodatage(), /^\d{4}-\d\d-\d\d-\d{4}$/);
  assert.ok(d.horodatage().startsWith(d.iso(new Date())));
});
