// The user's own wordings: variables, the formula of address, the attachment's
// sentence, the check of a wording, and that no draft ever keeps a brace.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { remettre } from './kit.mjs';

import { remplacerEtat, etatVide, etatExemple } from '../../../outils/relances/etat.js';
import {
  rediger, sujet, salutation, formuleLue, defautModele, canalPour, TOURNURES, VARIABLES, PIECE_JOINTE,
} from '../../../outils/relances/redaction.js';

const NB = '\u00a0';
const vide = (reglages = {}) => {
  remettre();
  const s = remplacerEtat(etatVide());
  Object.assign(s.reglages, { signature: 'Paul Roux\nMenuiserie Roux' }, reglages);
  return s;
};
const DEVIS = {
  id: 'q9', client: 'Mme Durand', numero: 'D-7', objet: 'Porte de garage', montant: 2480.4,
  dateEnvoi: '2026-10-02', email: 'd@example.com', tel: '06 12 34 56 78', canal: 'email',
};
const perso = (email, court = '', sujetMail = '') => ({ modeles: { r1: { email, court, sujet: sujetMail } } });

test('chaque variable, à chaque occurrence, insérée telle quelle et avec la typographie', () => {
  const cas = [
    // [wording, quote changes, expected text]
    ['{bonjour}, devis {numero} du {date} ({jours} jours) : {montant} pour {objet}.\n{signature}', {},
      `Bonjour Mme Durand, devis D-7 du 2 octobre (10 jours)${NB}: 2${NB}480${NB}€ pour Porte de garage.\nPaul Roux\nMenuiserie Roux`],
    ['{client} {client} {client}', {}, 'Mme Durand Mme Durand Mme Durand'],
    ['{bonjour} !', { client: 'Dupont Jean-Pierre' }, `Bonjour Dupont${NB}!`],
    ['{bonjour}', { client: 'Dupont Jean-Pierre', salutation: 'Monsieur Dupont' }, 'Bonjour Monsieur Dupont'],
    // Braces and replacement patterns in a value stay as they are, never read again.
    ['{client} / {objet}', { client: '{objet} $& {bonjour}', objet: '{client}' }, '{objet} $& {bonjour} / {client}'],
    ['Ça va ?{client}', { client: ' « X » ' }, `Ça va${NB}?«${NB}X${NB}»`],
    ['{numero}|{objet}', { numero: undefined, objet: null }, '|'],
    ['{date}', { dateEnvoi: '2026-11-01' }, '1er novembre'],
  ];
  for (const [modele, changes, attendu] of cas) {
    vide({ ...perso(modele), signature: 'Paul Roux\nMenuiserie Roux' });
    assert.equal(rediger({ ...DEVIS, ...changes }, 1, { J: '2026-10-12' }), attendu, modele);
  }
});

test("la formule d'appel : celle du devis, sinon la règle sur le nom", () => {
  const cas = [
    [{ client: 'Pharmacie du Centre' }, 'Bonjour Pharmacie'],
    [{ client: 'Pharmacie du Centre', salutation: ' Madame Durand ' }, 'Bonjour Madame Durand'],
    [{ client: 'Roux', salutation: 'Monsieur et Madame Roux' }, 'Bonjour Monsieur et Madame Roux'],
    [{ client: 'Garage Martin', salutation: "Bonjour à toute l'équipe" }, "Bonjour à toute l'équipe"],
    [{ client: 'X', salutation: 'bonjour Paul' }, 'bonjour Paul'],
    [{ client: 'X', salutation: 'Bonjourno' }, 'Bonjour Bonjourno'],
    [{ client: 'SCI Les Tilleuls', salutation: '   ' }, 'Bonjour'],
    [{ client: 'Mme Lefèvre' }, 'Bonjour Mme Lefèvre'],
    [{}, 'Bonjour'],
  ];
  for (const [d, attendu] of cas) assert.equal(salutation(d), attendu, JSON.stringify(d));
  // Read from a spreadsheet: a title alone greets by title and name; an
  // address or a number is no formula.
  const lus = [
    ['Mme', 'Durand', 'Mme Durand'], ['Madame Durand', 'Durand', 'Madame Durand'], ['M.', 'Roux Paul', 'M. Roux Paul'],
    ['jean@example.com', 'X', ''], ['06 12 34 56 78', 'X', ''], ['  ', 'X', ''], [undefined, 'X', ''],
  ];
  for (const [v, client, attendu] of lus) assert.equal(formuleLue(v, client), attendu, String(v));
  // The built-in wordings take it too.
  vide();
  assert.ok(rediger({ ...DEVIS, client: 'Pharmacie du Centre', salutation: 'Madame Durand' }, 1).startsWith('Bonjour Madame Durand,\n\n'));
});

test('les formulations sont vérifiées : les variables inconnues et les accolades non fermées sont nommées', () => {
  const cas = [
    ['', null], ['Bonjour', null], ['{bonjour} {piece} {jours}', null], ['a } b', null],
    ['{prenom}', 'variable inconnue {prenom}'],
    ['{Client}', 'variable inconnue {Client}'],
    ['{ client}', 'variable inconnue { client}'],
    ['Bonjour {client', 'accolade non fermée dans « {client »'],
    ['{ {client}', 'accolade non fermée dans « { {client} »'],
    ['{client\n}', 'accolade non fermée dans « {client »'],
    ['{}', 'variable inconnue {}'],
  ];
  for (const [t, attendu] of cas) assert.equal(defautModele(t), attendu, t);
  // A stored wording that does not read gives way to the built-in one.
  vide(perso('{bonjour} {prenom}'));
  const h = Elv.hachage('q9:1') % 3;
  assert.ok(rediger(DEVIS, 1).startsWith('Bonjour Mme Durand,\n\n' + TOURNURES[0][h].split('\n')[2].slice(0, 12)));
});

test("le texte court pour WhatsApp et SMS, l'objet, et le canal de l'étape", () => {
  vide({ ...perso('Long {client}', 'Court {client}', 'Relance {numero} : {objet}'), canaux: { r1: 'sms', r2: 'whatsapp' } });
  assert.equal(rediger(DEVIS, 1, { canal: 'email' }), 'Long Mme Durand');
  assert.equal(rediger(DEVIS, 1, { canal: 'whatsapp' }), 'Court Mme Durand');
  assert.equal(sujet(DEVIS, 1), 'Relance D-7 : Porte de garage');
  // Step 2 has no wording of its own: the built-in ones, the subject as always.
  assert.equal(sujet(DEVIS, 2), 'Devis D-7 : Porte de garage');
  assert.ok(rediger(DEVIS, 2).startsWith('Bonjour Mme Durand,\n\n'));
  // The step's channel, unless the quote cannot be reached by it.
  assert.equal(canalPour(DEVIS, 1), 'sms');
  assert.equal(canalPour(DEVIS, 2), 'whatsapp');
  assert.equal(canalPour({ ...DEVIS, tel: '' }, 1), 'email');
  assert.equal(canalPour({ ...DEVIS, canal: 'sms', email: '' }, 1, { canaux: { r1: 'email' } }), 'sms');
  assert.equal(canalPour(DEVIS, 1, { canaux: { r1: 'pigeon' } }), 'email');
});

test('{piece} : la phrase de la pièce jointe par e-mail quand le devis a son PDF, sinon rien et aucun trou', () => {
  const pdf = { nom: 'devis-7.pdf' };
  const cas = [
    ['A.\n\n{piece}\n\nB', pdf, 'email', `A.\n\n${PIECE_JOINTE}\n\nB`],
    ['A.\n\n{piece}\n\nB', pdf, 'sms', 'A.\n\nB'],
    ['A.\n\n{piece}\n\nB', null, 'email', 'A.\n\nB'],
    ['A.\n{piece}\nB', undefined, 'email', 'A.\nB'],
    ['A. {piece} B', null, 'email', 'A. B'],
    ['A. {piece} B', pdf, 'email', `A. ${PIECE_JOINTE} B`],
    ['{piece}\nA', null, 'email', 'A'],
    ['A\n{piece}', null, 'email', 'A'],
  ];
  for (const [modele, p, canal, attendu] of cas) {
    vide(perso(modele, modele));
    assert.equal(rediger({ ...DEVIS, pdf: p }, 1, { canal }), attendu, JSON.stringify([modele, p, canal]));
  }
});

test("un utilisateur qui ne change rien reçoit les textes d'aujourd'hui", () => {
  remettre();
  const s = remplacerEtat(etatExemple('2026-10-12'));
  const d1 = s.devis.find((d) => d.id === 'd1');
  const attendu = rediger(d1, 1);
  for (const reglages of [{ modeles: {} }, { modeles: { r1: { email: '', court: '  ', sujet: '' } } }, { canaux: { r1: null, r2: null } }]) {
    Object.assign(s.reglages, reglages);
    assert.equal(rediger(d1, 1), attendu);
    assert.equal(sujet(d1, 1), 'Devis D-2026-041 : Pose d\'une porte d\'entrée');
    assert.equal(canalPour(d1, 1), 'email');
  }
});

// Texts without braces of their own, so that any brace left would be a variable's.
const texteSansAccolade = fc.string({ maxLength: 30 }).map((t) => t.replace(/[{}]/g, ''));
const nomsVariables = Object.keys(VARIABLES);
const modeleValide = fc.array(fc.oneof(texteSansAccolade, fc.constantFrom(...nomsVariables).map((n) => `{${n}}`)),
  { maxLength: 12 }).map((parts) => parts.join(''));

test("aucun brouillon ne garde jamais une accolade de variable, intégrée ou écrite par l'utilisateur", () => {
  fc.assert(fc.property(
    modeleValide, modeleValide, fc.constantFrom(1, 2, 3), fc.constantFrom('email', 'whatsapp', 'sms'),
    fc.record({
      id: fc.string({ minLength: 1, maxLength: 8 }), client: texteSansAccolade, objet: texteSansAccolade,
      numero: texteSansAccolade, salutation: texteSansAccolade, montant: fc.double({ min: 0, max: 1e7, noNaN: true }),
      dateEnvoi: fc.constantFrom('2026-01-01', '2026-10-02', '2025-12-31'), pdf: fc.constantFrom(null, { nom: 'a.pdf' }),
    }),
    texteSansAccolade, fc.boolean(),
    (email, court, n, canal, d, signature, avecModele) => {
      assert.equal(defautModele(email), null);
      vide({ signature, ...(avecModele ? { modeles: { r1: { email, court }, r2: { email: court, court: email } } } : {}) });
      const t = rediger(d, n, { canal, J: '2026-10-12' });
      assert.ok(!/[{}]/.test(t), t);
      assert.ok(!/[{}]/.test(sujet(d, n)));
    },
  ), { numRuns: 400 });
});
