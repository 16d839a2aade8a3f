// The follow-up plan on the quotes: drafts that follow their sources, the
// backlog chased by hand, call-backs with a day, notes on answers, what was
// sent, and a validation taken back.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, stocke } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import { boucle, changerJour } from '../../../outils/relances/boucle.js';
import * as A from '../../../outils/relances/actions.js';
import * as C from '../../../outils/relances/commandes.js';
import { AVIS } from '../../../outils/relances/brouillons.js';

const NB = '\u00a0';
const ids = () => E.etat.aValider.map((it) => it.id + (it.fait ? '✓' : ''));
const item = (id) => E.etat.aValider.find((it) => it.id === id);
const derniere = () => E.etat.journal.at(-1);
const devis = (id, dateEnvoi, plus = {}) => ({
  id, numero: 'N-' + id, client: 'Client ' + id, objet: 'Objet ' + id, montant: 1000, dateEnvoi,
  email: id + '@example.com', tel: '06 12 34 56 78', canal: 'email', statut: 'attente', relances: [], ...plus,
});
const vide = (jour, liste = []) => {
  remettre({ jour });
  const s = E.remplacerEtat(E.etatVide());
  s.reglages.signature = 'Paul';
  s.devis.push(...liste);
  return s;
};
const champs = (d, plus = {}) => ({
  client: d.client, numero: d.numero, objet: d.objet, montant: d.montant, dateEnvoi: d.dateEnvoi,
  email: d.email, tel: d.tel, canal: d.canal, salutation: d.salutation ?? '', ...plus,
});

test('un client renommé : le brouillon intact est réécrit, le brouillon modifié gardé avec un avis', () => {
  vide('2026-10-12', [devis('a', '2026-10-05', { client: 'Pharmacie du Centre' }), devis('b', '2026-10-05', { client: 'Pharmacie du Centre' })]);
  boucle('ouverture');
  assert.ok(item('v-a-1').texte.startsWith('Bonjour Pharmacie,'));
  A.changerTexte('v-b-1', 'Bonjour Pharmacie, mon texte.');
  A.modifierDevis('a', champs(E.devisPar('a'), { client: 'Mme Durand (Pharmacie du Centre)' }));
  A.modifierDevis('b', champs(E.devisPar('b'), { salutation: 'Madame Durand' }));
  assert.ok(item('v-a-1').texte.startsWith('Bonjour Mme Durand (Pharmacie du Centre),\n\n'), item('v-a-1').texte);
  assert.equal(item('v-a-1').avis, undefined);
  assert.equal(item('v-b-1').texte, 'Bonjour Pharmacie, mon texte.');
  assert.equal(item('v-b-1').avis, 'devis');
  assert.match(AVIS.devis, /relisez/);
  // The quote's channel changed: the untouched draft follows it; one chosen on the item stays.
  A.modifierDevis('a', champs(E.devisPar('a'), { canal: 'sms' }));
  assert.equal(item('v-a-1').canal, 'sms');
  A.changerCanal('v-a-1', 'whatsapp');
  A.modifierDevis('a', champs(E.devisPar('a'), { canal: 'email' }));
  assert.equal(item('v-a-1').canal, 'whatsapp');
  // A change that the message does not show leaves the edited draft without a notice.
  A.changerTexte('v-a-1', 'Autre texte');
  A.modifierDevis('a', champs(E.devisPar('a'), { montant: 9 }));
  assert.equal(item('v-a-1').avis, undefined);
});

test("le brouillon d'un record plus ancien, sans marque : intact tant qu'il est encore le brouillon du devis tel qu'il était", () => {
  const s = vide('2026-10-12', [devis('a', '2026-10-05', { client: 'Pharmacie' }), devis('b', '2026-10-05', { client: 'Pharmacie' })]);
  boucle('ouverture');
  for (const it of s.aValider) delete it.modifie;
  item('v-b-1').texte += ' Merci.';
  for (const id of ['a', 'b']) A.modifierDevis(id, champs(E.devisPar(id), { salutation: 'Madame Durand' }));
  assert.ok(item('v-a-1').texte.startsWith('Bonjour Madame Durand,'));
  assert.equal(item('v-a-1').modifie, false);
  assert.ok(item('v-b-1').texte.startsWith('Bonjour Pharmacie,') && item('v-b-1').avis === 'devis');
});

test('une nouvelle formulation ou un nouveau canal pour une étape rédige à nouveau les brouillons intacts de cette étape ; une puce de canal prend le texte court', () => {
  vide('2026-10-12', [devis('a', '2026-10-05'), devis('b', '2026-09-28', { relances: [{ n: 1, jour: '2026-10-02' }] })]);
  boucle('ouverture');
  assert.deepEqual(ids(), ['v-b-2', 'v-a-1']);
  const r2 = item('v-b-2').texte;
  A.sauverReglages({
    signature: 'Paul', r1: 5, r2: 12, arret: 20,
    modeles: { r1: { email: '{bonjour}, {jours} jours déjà.', court: 'Court {client}', sujet: '' } }, canaux: { r1: 'sms', r2: null },
  });
  assert.deepEqual([item('v-a-1').canal, item('v-a-1').texte], ['sms', 'Court Client a']);
  assert.equal(item('v-b-2').texte, r2);
  A.changerCanal('v-a-1', 'email');
  assert.equal(item('v-a-1').texte, 'Bonjour Client, 7 jours déjà.');
  // Emptied again: the built-in wording, the quote's own channel.
  A.sauverReglages({ signature: 'Paul', r1: 5, r2: 12, arret: 20, modeles: {}, canaux: { r1: null, r2: null } });
  assert.deepEqual(E.etat.reglages.modeles, {});
  assert.ok(item('v-a-1').texte.startsWith('Bonjour Client,\n\n'));
  // An edited draft keeps its channel chosen by hand too.
  A.changerTexte('v-a-1', 'À moi');
  A.changerCanal('v-a-1', 'whatsapp');
  A.sauverReglages({ signature: 'Paul', r1: 5, r2: 12, arret: 20, canaux: { r1: 'sms', r2: null } });
  assert.deepEqual([item('v-a-1').canal, item('v-a-1').texte], ['whatsapp', 'À moi']);
});

test("les réglages refusent une formulation qui ne se lit pas, en nommant l'étape, le champ et le défaut", () => {
  vide('2026-10-12');
  const r = C.enregistrerReglages({ signature: '', r1: 5, r2: 12, arret: 20, modeles: { r2: { court: 'Bonjour {prenom}' } } });
  assert.equal(r.ok, false);
  assert.match(journal.toasts.at(-1).texte, /^Relance 2, texte court \(WhatsApp, SMS\)\u00a0: variable inconnue \{prenom\}\. Variables possibles\u00a0: \{bonjour\}, \{client\}/);
  C.enregistrerReglages({ signature: '', r1: 5, r2: 12, arret: 20, modeles: { r1: { sujet: 'Devis {numero' } } });
  assert.match(journal.toasts.at(-1).texte, /^Relance 1, objet de l'e-mail\u00a0: accolade non fermée dans «\u00a0\{numero\u00a0»/);
  assert.equal(E.etat.reglages.modeles, undefined);
  // Saved: kept, and carried by the backup.
  assert.equal(C.enregistrerReglages({ signature: '', r1: 5, r2: 12, arret: 20, modeles: { r1: { sujet: 'Devis {numero}', email: ' ', court: '' } } }).ok, true);
  assert.deepEqual(stocke().reglages.modeles, { r1: { sujet: 'Devis {numero}' } });
  C.sauvegarder();
  assert.deepEqual(JSON.parse(journal.fichiers.at(-1).contenu).reglages.modeles, { r1: { sujet: 'Devis {numero}' } });
});

test('un devis saisi ou importé à 20 jours ou plus reçoit sa première relance, puis la proposition de classement à son tour', () => {
  vide('2026-10-12', [devis('a', '2026-09-01')]);
  boucle('ouverture');
  assert.deepEqual(ids(), ['v-a-1']);
  assert.equal(E.devisPar('a').premiereProposee, '2026-10-12');
  C.valider('v-a-1');
  // Sent today: the close waits a few days after it.
  changerJour(2);
  assert.deepEqual(ids(), []);
  changerJour(1);
  assert.deepEqual(ids(), ['c-a']);
  // Offered and put off: the close comes when it is due.
  vide('2026-10-12', [devis('b', '2026-09-01')]);
  boucle('ouverture');
  A.plusTard('v-b-1');
  changerJour(2);
  assert.deepEqual(ids(), ['c-b']);
});

test("« Relancer maintenant » : la relance suivante aujourd'hui, quel que soit l'âge ; elle remplace une proposition de classement", () => {
  vide('2026-10-12', [
    devis('jeune', '2026-10-11'),
    devis('vieux', '2026-09-01', { premiereProposee: '2026-09-06', relances: [{ n: 1, jour: '2026-09-06' }] }),
    devis('reporte', '2026-10-01', { reporteJusqu: '2026-10-20' }),
  ]);
  boucle('ouverture');
  assert.deepEqual(ids(), ['c-vieux']);
  C.relancer('jeune');
  assert.deepEqual(ids(), ['c-vieux', 'v-jeune-1']);
  assert.equal(derniere().texte, 'Relance 1 préparée pour Client jeune (à votre demande).');
  C.relancer('vieux');
  assert.deepEqual(ids(), ['v-jeune-1', 'v-vieux-2']);
  assert.ok(item('v-vieux-2').texte.startsWith('Bonjour Client,'));
  C.relancer('reporte');
  assert.equal(E.devisPar('reporte').reporteJusqu, undefined);
  // Already prepared, answered or unknown: nothing more.
  const avant = E.etat.aValider.length;
  C.relancer('jeune');
  A.repondre('reporte', 'refuse');
  C.relancer('reporte');
  C.relancer('inconnu');
  assert.equal(E.etat.aValider.length, avant - 1);
});

test('rappels : un jour (une semaine par défaut) et une note ; ce jour-là, un élément dont la validation ouvre le téléphone', () => {
  vide('2026-10-12', [devis('a', '2026-10-01', { client: 'M. Roux' }), devis('b', '2026-10-01'), devis('c', '2026-10-01', { tel: '' })]);
  C.repondre('a', 'rappeler', { rappel: '2026-10-14', note: ' après 18 h ' });
  C.repondre('b', 'rappeler');
  C.repondre('c', 'rappeler', { rappel: '2026-10-13' });
  assert.deepEqual(E.devisPar('a').reponse, { type: 'rappeler', jour: '2026-10-12', rappel: '2026-10-14', note: 'après 18 h' });
  assert.equal(E.devisPar('b').reponse.rappel, '2026-10-19');
  assert.equal(derniere().texte, `Client c${NB}: à rappeler. 1${NB}000${NB}€ de moins en attente.`);
  changerJour(1);
  assert.deepEqual(ids(), ['r-c']);
  // No number: the toast and the form, nothing recorded.
  assert.equal(C.valider('r-c').raison, 'numero');
  changerJour(1);
  assert.deepEqual(ids(), ['r-c', 'r-a']);
  assert.match(derniere().texte, /1 client à rappeler \(M\. Roux\)\.$/);
  const r = C.valider('r-a');
  assert.equal(r.ok, true);
  assert.equal(journal.liens.at(-1), 'tel:+33612345678');
  assert.equal(E.devisPar('a').reponse.appele, '2026-10-14');
  assert.equal(derniere().texte, `Appel à M. Roux (06${NB}12${NB}34${NB}56${NB}78).`);
  // Made once: not again the next day. "Plus tard" moves the day; an answer closes it.
  A.plusTard('r-c');
  assert.equal(E.devisPar('c').reponse.rappel, '2026-10-16');
  assert.match(derniere().texte, /^Rappel de Client c reporté \(jusqu'au 16.oct\.\)\.$/);
  changerJour(2);
  assert.deepEqual(ids(), ['r-c']);
  A.repondre('c', 'accepte', { note: 'début des travaux en mars' });
  assert.deepEqual(ids(), []);
  assert.equal(derniere().texte, `Client c${NB}: accepté. (début des travaux en mars)`);
  assert.deepEqual(E.devisPar('c').reponse, { type: 'accepte', jour: '2026-10-16', note: 'début des travaux en mars' });
});

test('une note sur toute réponse, changée depuis le formulaire du devis ; les relances gardent ce qui est parti', () => {
  vide('2026-10-12', [devis('a', '2026-10-05')]);
  boucle('ouverture');
  A.changerCanal('v-a-1', 'sms');
  A.changerTexte('v-a-1', 'Texte envoyé');
  C.valider('v-a-1');
  assert.deepEqual(E.devisPar('a').relances, [{ n: 1, jour: '2026-10-12', heure: '09:00', canal: 'sms', texte: 'Texte envoyé' }]);
  A.repondre('a', 'refuse', { note: 'trop cher' });
  assert.equal(derniere().texte, `Client a${NB}: refusé. 1${NB}000${NB}€ de moins en attente. (trop cher)`);
  A.modifierDevis('a', { ...champs(E.devisPar('a')), note: ' trop cher, voit un autre artisan ' });
  assert.equal(E.devisPar('a').reponse.note, 'trop cher, voit un autre artisan');
  A.modifierDevis('a', { ...champs(E.devisPar('a')), note: '' });
  assert.equal('note' in E.devisPar('a').reponse, false);
});

test("une validation reprise : l'élément est de nouveau dû, la relance et la ligne du journal partent", () => {
  vide('2026-10-12', [devis('a', '2026-10-05')]);
  boucle('ouverture');
  const lignes = E.etat.journal.length;
  const r = C.valider('v-a-1');
  const t = journal.toasts.at(-1);
  assert.equal(t.duree, 10000);
  assert.equal(t.bouton.libelle, 'Annuler');
  assert.match(t.texte, /messagerie s'est déjà ouverte/);
  assert.equal(E.devisPar('a').relances.length, 1);
  t.bouton.action();
  assert.deepEqual(ids(), ['v-a-1']);
  assert.deepEqual([E.devisPar('a').relances, E.etat.journal.length], [[], lignes]);
  assert.equal(stocke().devis[0].relances.length, 0);
  assert.match(journal.toasts.at(-1).texte, /de nouveau à valider/);
  // Validated again, then the pass of the next day: the undo brings the item back all the same.
  const r2 = C.valider('v-a-1');
  changerJour(1);
  assert.equal(C.annuler(r2.annulation), true);
  assert.deepEqual(ids(), ['v-a-1']);
  assert.equal(E.devisPar('a').relances.length, 0);
  // Once the record was replaced meanwhile, nothing happens.
  const r3 = C.valider('v-a-1');
  E.remplacerEtat(E.completer(JSON.parse(JSON.stringify(E.etat))));
  assert.equal(C.annuler(r3.annulation), false);
  assert.match(journal.toasts.at(-1).texte, /Trop tard/);
  assert.equal(r.ok, true);
});
