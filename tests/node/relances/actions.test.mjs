import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, ecran, stocke, reponses } from './kit.mjs';

import * as E from '../../../outils/relances/etat.js';
import { boucle, changerJour } from '../../../outils/relances/boucle.js';
import * as A from '../../../outils/relances/actions.js';
import * as C from '../../../outils/relances/commandes.js';

const NB = '\u00a0';
const derniere = () => E.etat.journal.at(-1);
const d = (id) => E.devisPar(id);
const item = (id) => E.etat.aValider.find((it) => it.id === id);
function exemple(jour = '2026-10-12') {
  remettre({ jour });
  E.remplacerEtat(E.etatExemple(jour));
  boucle('ouverture');
}

test("l'enveloppe des actions enregistre, dessine et anime depuis le total noté, même quand rien n'a changé", () => {
  exemple();
  C.agir(() => A.repondre('d1', 'accepte'));
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 20770, 18290]]);
  assert.equal(stocke().devis.find((x) => x.id === 'd1').statut, 'accepte');
  ecran.length = 0;
  // The commands name what they touch: only those pieces are redrawn.
  assert.deepEqual(C.valider('nothing'), { ok: false, raison: 'inconnu' });
  assert.deepEqual(ecran, [['rendreChange', { items: ['nothing'], devis: [] }], ['animerTotal', 18290, 18290]]);
  assert.equal(journal.ecrits, 2);
});

test('valider une relance ouvre le lien et la note', () => {
  exemple();
  assert.equal(C.valider('v-d1-1').ok, true);
  assert.equal(journal.liens.length, 1);
  assert.ok(journal.liens[0].startsWith('mailto:c.lefevre@example.com?subject=Devis%20D-2026-041%20%3A%20Pose%20d\'une%20porte%20d\'entr%C3%A9e&body=Bonjour%20Mme%20Lef%C3%A8vre%2C%0A%0A'));
  // The follow-up keeps the text and channel it went with.
  assert.deepEqual(d('d1').relances, [{ n: 1, jour: '2026-10-12', heure: '09:00', canal: 'email', texte: item('v-d1-1').texte }]);
  assert.ok(d('d1').relances[0].texte.startsWith('Bonjour Mme Lefèvre,\n\nJe reviens vers vous'));
  assert.deepEqual(item('v-d1-1').fait, { jour: '2026-10-12', heure: '09:00', action: 'envoi', canal: 'email' });
  assert.deepEqual(derniere(), { jour: '2026-10-12', heure: '09:00', type: 'envoi', texte: 'Relance 1 envoyée à Mme Lefèvre (e-mail).' });
  // Done items cannot be validated twice.
  assert.equal(C.valider('v-d1-1').ok, false);
  assert.equal(journal.liens.length, 1);
  assert.equal(C.valider('v-d2-2').ok, true);
  assert.ok(journal.liens[1].startsWith('https://wa.me/33600000001?text=Bonjour%20M.%20Bernard'));
  assert.equal(derniere().texte, 'Relance 2 envoyée à M. Bernard (WhatsApp).');
  assert.equal(C.valider('v-d3-1').ok, true);
  assert.ok(journal.liens[2].startsWith('sms:+33600000002?&body=Bonjour'));
  assert.deepEqual(A.valider('c-d4'), { ok: false, raison: 'inconnu' });
  // The operation alone records and gives the link without opening it.
  exemple();
  const r = A.valider('v-d1-1');
  assert.equal(r.ok, true);
  assert.ok(r.lien.startsWith('mailto:c.lefevre@example.com?subject='));
  assert.equal(item('v-d1-1').fait.action, 'envoi');
  assert.deepEqual(journal.liens, []);
});

test("une relance sans l'adresse ou le numéro dont son canal a besoin", () => {
  exemple();
  d('d1').email = '';
  assert.deepEqual(A.valider('v-d1-1'), { ok: false, raison: 'email', devis: d('d1') });
  assert.deepEqual(journal.toasts, []);
  assert.equal(C.valider('v-d1-1').ok, false);
  assert.deepEqual(journal.toasts.at(-1),
    { texte: `Pas d'adresse e-mail pour Mme Lefèvre${NB}: ajoutez-la ou choisissez WhatsApp / SMS.`, duree: 4200 });
  // The form opens before the redraw, so closing it finds the button again.
  assert.deepEqual(ecran, [['ouvrirDevis', 'd1'], ['rendreChange', { items: ['v-d1-1'], devis: ['d1'] }], ['animerTotal', 20770, 20770]]);
  assert.equal(journal.liens.length, 0);
  assert.equal(item('v-d1-1').fait, undefined);
  assert.deepEqual(d('d1').relances, []);
  // Switching to SMS with a number: an sms: link, recorded as SMS, the quote keeps its channel.
  d('d1').tel = '06 12 34 56 78';
  C.changerCanal('v-d1-1', 'sms');
  assert.deepEqual(ecran.at(-1), ['rendreChange', { items: ['v-d1-1'], devis: ['d1'] }]);
  const ecrits = journal.ecrits;
  C.changerTexte('v-d1-1', 'Texte à moi : édité');
  assert.equal(journal.ecrits, ecrits, 'écrit à la pause, pas à la frappe');
  C.ecrireEnAttente();
  assert.equal(journal.ecrits, ecrits + 1);
  assert.equal(stocke().aValider.find((it) => it.id === 'v-d1-1').texte, 'Texte à moi : édité');
  // Unknown items and channels change and save nothing.
  ecran.length = 0;
  C.changerCanal('v-d1-1', 'pigeon');
  C.changerCanal('zz', 'sms');
  C.changerTexte('zz', 'x');
  assert.deepEqual([ecran, journal.ecrits], [[], ecrits + 1]);
  assert.equal(C.valider('v-d1-1').ok, true);
  assert.equal(journal.liens[0], 'sms:+33612345678?&body=Texte%20%C3%A0%20moi%20%3A%20%C3%A9dit%C3%A9');
  assert.equal(d('d1').relances[0].canal, 'sms');
  assert.equal(d('d1').canal, 'email');
  assert.equal(derniere().texte, 'Relance 1 envoyée à Mme Lefèvre (SMS).');
  d('d2').tel = '';
  C.changerCanal('v-d2-2', 'sms');
  assert.deepEqual(C.valider('v-d2-2'), { ok: false, raison: 'numero', devis: d('d2') });
  assert.equal(journal.toasts.at(-1).texte,
    `Pas de numéro de téléphone pour M. Bernard${NB}: ajoutez-le ou choisissez l'e-mail.`);
});

test('une adresse ou un numéro inutilisable est refusé sur chaque canal : pourquoi, le formulaire, rien de noté', () => {
  const cas = [
    // [channel, e-mail, telephone, toast]
    ['email', 'abc', '', `Adresse e-mail incorrecte pour Mme Lefèvre («${NB}abc${NB}»)${NB}: corrigez-la ou choisissez WhatsApp / SMS.`],
    ['email', 'c.lefevre@example', '', `Adresse e-mail incorrecte pour Mme Lefèvre («${NB}c.lefevre@example${NB}»)${NB}: corrigez-la ou choisissez WhatsApp / SMS.`],
    ['email', 'c lefevre@example.com', '', `Adresse e-mail incorrecte pour Mme Lefèvre («${NB}c lefevre@example.com${NB}»)${NB}: corrigez-la ou choisissez WhatsApp / SMS.`],
    ['whatsapp', '', 'abc', `Numéro de téléphone incorrect pour Mme Lefèvre («${NB}abc${NB}»)${NB}: corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.`],
    ['sms', '', '12', `Numéro de téléphone incorrect pour Mme Lefèvre («${NB}12${NB}»)${NB}: corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.`],
    ['sms', '', '06 12 34 56', `Numéro de téléphone incorrect pour Mme Lefèvre («${NB}06 12 34 56${NB}»)${NB}: corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.`],
  ];
  for (const [canal, email, tel, message] of cas) {
    exemple();
    Object.assign(d('d1'), { email, tel });
    A.changerCanal('v-d1-1', canal);
    ecran.length = 0;
    assert.equal(C.valider('v-d1-1').ok, false, message);
    assert.deepEqual(journal.toasts.at(-1), { texte: message, duree: 4200 });
    assert.deepEqual(ecran.filter(([quoi]) => quoi === 'ouvrirDevis'), [['ouvrirDevis', 'd1']]);
    assert.deepEqual([journal.liens, d('d1').relances, item('v-d1-1').fait], [[], [], undefined]);
    assert.equal(derniere().type, 'boucle');
  }
  // Usable forms go through: international numbers, a sub-domain.
  for (const [canal, email, tel] of [['whatsapp', '', '+44 20 7946 0000'], ['sms', '', '06.12.34.56.78'], ['email', 'c@mail.example.fr', '']]) {
    exemple();
    Object.assign(d('d1'), { email, tel });
    A.changerCanal('v-d1-1', canal);
    assert.equal(C.valider('v-d1-1').ok, true, tel || email);
  }
  assert.deepEqual(A.preparerEnvoi({ client: 'X', email: 'x@example.com' }, 'email', 'Bonjour'),
    { ok: true, lien: 'mailto:x@example.com?subject=Devis%20%20%3A%20&body=Bonjour' });
});

test("ce que refuse le formulaire du devis : un montant illisible ou négatif, un jour d'envoi à venir", () => {
  const J = '2026-10-15';
  const cas = [
    [{ client: 'X', montant: 2400, dateEnvoi: '2026-10-15' }, { ok: true }],
    [{ client: 'X', montant: 0, dateEnvoi: '2020-01-01' }, { ok: true }],
    [{ client: 'X', montant: NaN, dateEnvoi: '2026-10-01' }, { ok: false, raison: 'montant' }],
    [{ client: 'X', montant: 'abc', dateEnvoi: '2026-10-01' }, { ok: false, raison: 'montant' }],
    [{ client: 'X', montant: -1, dateEnvoi: '2026-10-01' }, { ok: false, raison: 'negatif' }],
    [{ client: 'X', montant: '-1', dateEnvoi: '2026-10-01' }, { ok: false, raison: 'negatif' }],
    [{ client: 'X', montant: 10, dateEnvoi: '2026-10-16' }, { ok: false, raison: 'avenir', jour: J }],
    [{ client: 'X', montant: 10, dateEnvoi: '2099-01-01' }, { ok: false, raison: 'avenir', jour: J }],
  ];
  for (const [champs, attendu] of cas) {
    const r = A.verifierDevis(champs, J);
    assert.deepEqual(r.ok ? { ok: true } : r, attendu, JSON.stringify(champs));
  }
  // What the form then shows, the window staying open (the command says not ok).
  remettre({ jour: J });
  E.remplacerEtat(E.etatVide());
  for (const [champs, message] of [
    [{ montant: '-5', dateEnvoi: '2026-10-01' }, 'Montant négatif : indiquez le montant du devis, par exemple 2 400.'],
    [{ montant: '5', dateEnvoi: '2026-10-16' }, "Date d'envoi à venir : indiquez le jour où le devis a été envoyé, au plus tard le 15/10/2026."],
  ]) {
    assert.equal(C.enregistrerDevis(null, { client: 'X', ...champs }).ok, false);
    assert.equal(journal.toasts.at(-1).texte, Elv.typo(message));
    assert.equal(E.etat.devis.length, 0);
  }
  // Today is the tool's day, simulated days included.
  exemple();
  changerJour(3);
  assert.equal(A.verifierDevis({ client: 'X', montant: 1, dateEnvoi: '2026-10-15' }).ok, true);
  assert.equal(A.verifierDevis({ client: 'X', montant: 1, dateEnvoi: '2026-10-16' }).ok, false);
});

test('le formulaire du devis refuse, avec la raison, ce que les relances ne pourraient pas utiliser', () => {
  const J = '2026-10-15';
  const base = { client: 'Mme Martin', montant: '2400', dateEnvoi: '2026-10-01', email: '', tel: '', canal: 'email' };
  const cas = [
    // [fields changed, reason, toast]
    [{ client: '   ' }, 'client', 'Client manquant : indiquez le nom du client.'],
    [{ client: '\u00a0\t' }, 'client', 'Client manquant : indiquez le nom du client.'],
    [{ montant: '12k' }, 'unite', 'Montant illisible : « 12k » — écrivez-le en euros, sans k, M ni %.'],
    [{ montant: '2 M€' }, 'unite', 'Montant illisible : « 2 M€ » — écrivez-le en euros, sans k, M ni %.'],
    [{ montant: '12,5%' }, 'unite', 'Montant illisible : « 12,5% » — écrivez-le en euros, sans k, M ni %.'],
    [{ montant: '1.250' }, 'ambigu', 'Montant ambigu : « 1.250 » — écrivez 1 250 ou 1,25'],
    [{ montant: '12.500' }, 'ambigu', 'Montant ambigu : « 12.500 » — écrivez 12 500 ou 12,5'],
    [{ montant: '1e307' }, 'trop', 'Montant trop élevé : « 1e307 » — il doit rester sous 100 000 000 €.'],
    [{ dateEnvoi: '0026-10-12' }, 'date', "Date d'envoi illisible : indiquez un jour entre 1900 et 2100, par exemple le 02/10/2026."],
    [{ dateEnvoi: '' }, 'date', "Date d'envoi illisible : indiquez un jour entre 1900 et 2100, par exemple le 02/10/2026."],
    [{ email: 'x@gmail' }, 'emailIncorrect', 'Adresse e-mail incorrecte : « x@gmail ». Corrigez-la, par exemple martin@exemple.fr, ou laissez le champ vide.'],
    [{ tel: '12', canal: 'sms' }, 'numeroIncorrect', 'Numéro de téléphone incorrect : « 12 ». Corrigez-le, par exemple 06 12 34 56 78, ou laissez le champ vide.'],
    [{ tel: '06 12 34 56 78' }, 'email', 'Relance par e-mail sans adresse e-mail : ajoutez-la ou choisissez WhatsApp / SMS.'],
    [{ email: 'a@example.com', canal: 'whatsapp' }, 'numero', "Relance par WhatsApp sans numéro de téléphone : ajoutez-le ou choisissez l'e-mail."],
    [{ email: 'a@example.com', canal: 'sms' }, 'numero', "Relance par SMS sans numéro de téléphone : ajoutez-le ou choisissez l'e-mail."],
  ];
  remettre({ jour: J });
  E.remplacerEtat(E.etatVide());
  for (const [change, raison, message] of cas) {
    const r = C.enregistrerDevis(null, { ...base, ...change });
    assert.deepEqual([r.ok, r.raison], [false, raison], JSON.stringify(change));
    assert.equal(journal.toasts.at(-1).texte, Elv.typo(message), JSON.stringify(change));
    assert.equal(E.etat.devis.length, 0);
  }
  // Accepted: "-0" as 0, a channel with its own contact, or no contact at all.
  for (const change of [{ montant: '-0' }, { email: 'a@example.com' }, { tel: '06 12 34 56 78', canal: 'sms' },
    { email: 'a@example.com', tel: '06 12 34 56 78', canal: 'whatsapp' }, {}]) {
    assert.equal(C.enregistrerDevis(null, { ...base, ...change }).ok, true, JSON.stringify(change));
  }
  assert.ok(Object.is(E.etat.devis[0].montant, 0));
});

test("le lien d'envoi", () => {
  const q = { numero: '', objet: 'Cuisine', email: 'a@example.com', tel: '0612345678' };
  assert.equal(A.lienEnvoi(q, 'email', 'Bonjour'), 'mailto:a@example.com?subject=Devis%20%20%3A%20Cuisine&body=Bonjour');
  assert.equal(A.lienEnvoi({ ...q, numero: undefined }, 'email', 'x'), 'mailto:a@example.com?subject=Devis%20%20%3A%20Cuisine&body=x');
  assert.equal(A.lienEnvoi({ ...q, email: '' }, 'email', 'x'), undefined);
  assert.equal(A.lienEnvoi({ ...q, tel: '' }, 'sms', 'x'), undefined);
  assert.equal(A.lienEnvoi(q, 'autre', 'x'), 'https://wa.me/33612345678?text=x');
});

test('reports : 2 jours pour une relance, 7 pour une proposition de classement', () => {
  exemple();
  const texte = item('v-d1-1').texte;
  A.changerTexte('v-d1-1', 'édité');
  A.plusTard('v-d1-1');
  assert.equal(item('v-d1-1'), undefined);
  assert.equal(d('d1').reporteJusqu, '2026-10-14');
  assert.equal(derniere().texte, "Relance de Mme Lefèvre reportée (jusqu'au 14 oct.).");
  A.plusTard('c-d4');
  assert.equal(d('d4').reporteJusqu, '2026-10-19');
  assert.equal(derniere().texte, "Devis de SCI Les Tilleuls gardé encore 7 jours (jusqu'au 19 oct.).");
  const apparitions = {};
  for (let i = 1; i <= 7; i++) {
    changerJour(1);
    for (const it of E.etat.aValider) apparitions[it.id] ??= E.jour();
  }
  // Drafted afresh on its day, with the same wording.
  assert.equal(apparitions['v-d1-1'], '2026-10-14');
  assert.equal(item('v-d1-1').texte, texte);
  assert.equal(apparitions['c-d4'], '2026-10-19');
});

test('réponses, classement et remise en attente', () => {
  exemple();
  A.repondre('d1', 'accepte');
  assert.equal(item('v-d1-1'), undefined);
  assert.deepEqual(d('d1').reponse, { type: 'accepte', jour: '2026-10-12' });
  assert.equal(derniere().texte, `Mme Lefèvre${NB}: accepté. 2${NB}480${NB}€ de moins en attente.`);
  assert.equal(E.totalAttente(), 20770 - 2480);
  A.repondre('d2', 'rappeler');
  assert.equal(derniere().texte, `M. Bernard${NB}: à rappeler. 3${NB}150${NB}€ de moins en attente.`);
  A.repondre('d6', 'refuse');
  assert.equal(derniere().texte, `Mme Rossi${NB}: refusé. 1${NB}280${NB}€ de moins en attente.`);
  A.classer('c-d4');
  assert.equal(d('d4').statut, 'classe');
  assert.deepEqual(item('c-d4').fait, { jour: '2026-10-12', heure: '09:00', action: 'classe' });
  assert.deepEqual(derniere(), { jour: '2026-10-12', heure: '09:00', type: 'reponse',
    texte: `SCI Les Tilleuls${NB}: classé sans suite après J+22 (5${NB}890${NB}€ retirés de l'attente).` });
  // Back to waiting: no answer record, follow-ups kept, the item of the day kept; next pass proposes again.
  A.repondre('d4', 'attente');
  assert.equal(d('d4').statut, 'attente');
  assert.equal('reponse' in d('d4'), false);
  assert.equal(d('d4').relances.length, 2);
  assert.ok(item('c-d4').fait);
  assert.deepEqual(derniere(), { jour: '2026-10-12', heure: '09:00', type: 'boucle', texte: `SCI Les Tilleuls${NB}: remis en attente.` });
  changerJour(1);
  assert.deepEqual(E.etat.aValider.map((it) => it.id).filter((x) => x === 'c-d4'), ['c-d4']);
  assert.equal(item('c-d4').fait, undefined);
  // Unknown ids and answer types change nothing.
  const avant = JSON.stringify(E.etat);
  A.repondre('zz', 'accepte');
  A.repondre('d3', 'perdu');
  A.classer('zz');
  A.plusTard('zz');
  assert.equal(JSON.stringify(E.etat), avant);
});

test('ajouter, modifier et supprimer un devis', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const q = A.ajouterDevis({
    client: '  Mme Martin ', numero: ' D-1 ', objet: ' Cuisine ', montant: 2400.004,
    dateEnvoi: '2026-09-01', email: ' m@example.com ', tel: '', canal: 'email',
  });
  assert.match(q.id, /^d-/);
  assert.deepEqual(Object.keys(q), ['id', 'numero', 'client', 'objet', 'montant', 'dateEnvoi', 'email', 'tel', 'canal',
    'salutation', 'statut', 'relances', 'premiereProposee']);
  assert.deepEqual([q.client, q.numero, q.objet, q.montant, q.email], ['Mme Martin', 'D-1', 'Cuisine', 2400, 'm@example.com']);
  assert.deepEqual(E.etat.journal.map((l) => l.texte), [
    `Devis ajouté${NB}: Mme Martin (2${NB}400${NB}€).`,
    `<b>Passage</b>${NB}: 1 devis vérifié. 1 relance préparée (Mme Martin).`,
  ]);
  // Typed at J+41: its first follow-up is offered before any close proposal.
  A.plusTard('v-' + q.id + '-1');
  E.etat.reglages.arret = 20;
  E.etat.decalage = 2;
  boucle('ouverture');
  E.etat.decalage = 0;
  A.classer('c-' + q.id);
  A.modifierDevis(q.id, { client: 'Mme Martin', numero: 'D-1', objet: 'Cuisine', montant: 1250.5, dateEnvoi: '2026-10-01', email: '', tel: '06', canal: 'sms' });
  assert.equal(q.statut, 'classe');
  assert.equal(q.montant, 1250.5);
  assert.equal(E.etat.journal.length, 6);
  A.supprimerDevis(q.id);
  assert.deepEqual([E.etat.devis, E.etat.aValider], [[], []]);
  assert.equal(E.etat.journal.length, 6);
});

test('les identifiants de devis restent uniques quand le kit en tire un déjà pris', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const id = Elv.id;
  const tirages = ['d-a', 'd-a', 'd-a', 'd-b', 'd-b', 'd-c'];
  Elv.id = () => tirages.shift();
  try {
    const faits = [1, 2, 3].map(() => A.ajouterDevis({ client: 'X', montant: 1, dateEnvoi: '2026-10-01', canal: 'email' }).id);
    assert.deepEqual(faits, ['d-a', 'd-b', 'd-c']);
  } finally {
    Elv.id = id;
  }
});

test('les formulaires : un refus dit pourquoi, est annoncé et ne change rien ; un formulaire accepté enregistre et dessine', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const champs = { client: 'Mme Martin', numero: '', objet: 'Cuisine', montant: '2 400,50', dateEnvoi: '2026-10-01', email: '', tel: '', canal: 'email' };
  const cas = [
    // [command, expected result, toast]
    [() => C.enregistrerDevis(null, { ...champs, montant: 'deux mille' }), { ok: false, raison: 'montant' },
      `Montant illisible${NB}: écrivez par exemple 2400 ou 2 400,50.`],
    [() => C.enregistrerReglages({ signature: 'x', r1: 5, r2: 5, arret: 20 }), { ok: false, raison: 'delais' },
      `Les délais doivent se suivre${NB}: 1re relance < 2e relance < arrêt.`],
    [() => C.enregistrerReglages({ signature: 'x', r1: 5, r2: 12, arret: 0 }), { ok: false, raison: 'delais' },
      `Les délais doivent se suivre${NB}: 1re relance < 2e relance < arrêt.`],
  ];
  for (const [commande, attendu, toast] of cas) {
    assert.deepEqual(commande(), attendu);
    assert.deepEqual(journal.toasts.at(-1), { texte: toast, duree: 4200 });
  }
  assert.deepEqual([E.etat.devis, E.etat.reglages.r1, journal.ecrits, ecran], [[], 5, 0, []]);

  assert.equal(C.enregistrerDevis(null, champs).ok, true);
  const [q] = E.etat.devis;
  assert.equal(q.montant, 2400.5);
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 0, 2400.5]]);
  assert.equal(C.enregistrerDevis(q.id, { ...champs, montant: '10' }).ok, true);
  assert.deepEqual([E.etat.devis.length, q.montant, stocke().devis[0].montant], [1, 10, 10]);
  assert.equal(C.enregistrerReglages({ signature: ' Moi ', r1: 2, r2: 4, arret: 6 }).ok, true);
  assert.deepEqual(stocke().reglages, { signature: 'Moi', r1: 2, r2: 4, arret: 6 });

  // Deleting asks with the client's name; a refusal keeps the quote.
  reponses.push(false);
  assert.equal(C.supprimerDevis(q.id), false);
  assert.equal(E.etat.devis.length, 1);
  assert.equal(C.supprimerDevis(q.id), true);
  assert.deepEqual(journal.confirmations, ['Supprimer le devis de Mme Martin ?', 'Supprimer le devis de Mme Martin ?']);
  assert.deepEqual(stocke().devis, []);
  assert.equal(C.supprimerDevis('zz'), false);
});
