import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre, journal, ecran, stocke } from './kit.mjs';

const E = await import('../../outils/relances/etat.js');
const { boucle, changerJour } = await import('../../outils/relances/boucle.js');
const A = await import('../../outils/relances/actions.js');

const NB = '\u00a0';
const derniere = () => E.etat.journal.at(-1);
const d = (id) => E.devisPar(id);
const item = (id) => E.etat.aValider.find((it) => it.id === id);
function exemple(jour = '2026-10-12') {
  remettre({ jour });
  E.remplacerEtat(E.etatExemple(jour));
  boucle('ouverture');
}

test('the action wrapper saves, draws and animates from the noted total, even when nothing changed', () => {
  exemple();
  A.agir(() => A.repondre('d1', 'accepte'));
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 20770, 18290]]);
  assert.equal(stocke().devis.find((x) => x.id === 'd1').statut, 'accepte');
  ecran.length = 0;
  A.agir(() => A.valider('nothing'));
  assert.deepEqual(ecran, [['rendre'], ['animerTotal', 18290, 18290]]);
  assert.equal(journal.ecrits, 2);
});

test('validating a follow-up opens the link and records it', () => {
  exemple();
  assert.equal(A.valider('v-d1-1'), true);
  assert.equal(journal.liens.length, 1);
  assert.ok(journal.liens[0].startsWith('mailto:c.lefevre@example.com?subject=Devis%20D-2026-041%20%3A%20Pose%20d\'une%20porte%20d\'entr%C3%A9e&body=Bonjour%20Mme%20Lef%C3%A8vre%2C%0A%0A'));
  assert.deepEqual(d('d1').relances, [{ n: 1, jour: '2026-10-12', heure: '09:00', canal: 'email' }]);
  assert.deepEqual(item('v-d1-1').fait, { jour: '2026-10-12', heure: '09:00', action: 'envoi', canal: 'email' });
  assert.deepEqual(derniere(), { jour: '2026-10-12', heure: '09:00', type: 'envoi', texte: 'Relance 1 envoyée à Mme Lefèvre (e-mail).' });
  // Done items cannot be validated twice.
  assert.equal(A.valider('v-d1-1'), false);
  assert.equal(journal.liens.length, 1);
  assert.equal(A.valider('v-d2-2'), true);
  assert.ok(journal.liens[1].startsWith('https://wa.me/33600000001?text=Bonjour%20M.%20Bernard'));
  assert.equal(derniere().texte, 'Relance 2 envoyée à M. Bernard (WhatsApp).');
  assert.equal(A.valider('v-d3-1'), true);
  assert.ok(journal.liens[2].startsWith('sms:+33600000002?&body=Bonjour'));
  assert.equal(A.valider('c-d4'), false);
});

test('a follow-up without the address or number its channel needs', () => {
  exemple();
  d('d1').email = '';
  assert.equal(A.valider('v-d1-1'), false);
  assert.deepEqual(journal.toasts.at(-1),
    { texte: `Pas d'adresse e-mail pour Mme Lefèvre${NB}: ajoutez-la ou choisissez WhatsApp / SMS.`, duree: 4200 });
  assert.deepEqual(ecran.at(-1), ['ouvrirDevis', 'd1']);
  assert.equal(journal.liens.length, 0);
  assert.equal(item('v-d1-1').fait, undefined);
  assert.deepEqual(d('d1').relances, []);
  // Switching to SMS with a number: an sms: link, recorded as SMS, the quote keeps its channel.
  d('d1').tel = '06 12 34 56 78';
  A.changerCanal('v-d1-1', 'sms');
  assert.deepEqual(ecran.at(-1), ['rendreValider']);
  A.changerTexte('v-d1-1', 'Texte à moi : édité');
  assert.equal(A.valider('v-d1-1'), true);
  assert.equal(journal.liens[0], 'sms:+33612345678?&body=Texte%20%C3%A0%20moi%20%3A%20%C3%A9dit%C3%A9');
  assert.equal(d('d1').relances[0].canal, 'sms');
  assert.equal(d('d1').canal, 'email');
  assert.equal(derniere().texte, 'Relance 1 envoyée à Mme Lefèvre (SMS).');
  d('d2').tel = '';
  A.changerCanal('v-d2-2', 'sms');
  assert.equal(A.valider('v-d2-2'), false);
  assert.equal(journal.toasts.at(-1).texte,
    `Pas de numéro de téléphone pour M. Bernard${NB}: ajoutez-le ou choisissez l'e-mail.`);
});

test('an unusable address or number is refused on each channel: why, the form, nothing recorded', () => {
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
    assert.equal(A.valider('v-d1-1'), false, message);
    assert.deepEqual(journal.toasts.at(-1), { texte: message, duree: 4200 });
    assert.deepEqual(ecran, [['ouvrirDevis', 'd1']]);
    assert.deepEqual([journal.liens, d('d1').relances, item('v-d1-1').fait], [[], [], undefined]);
    assert.equal(derniere().type, 'boucle');
  }
  // Usable forms go through: international numbers, a sub-domain.
  for (const [canal, email, tel] of [['whatsapp', '', '+44 20 7946 0000'], ['sms', '', '06.12.34.56.78'], ['email', 'c@mail.example.fr', '']]) {
    exemple();
    Object.assign(d('d1'), { email, tel });
    A.changerCanal('v-d1-1', canal);
    assert.equal(A.valider('v-d1-1'), true, tel || email);
  }
  assert.deepEqual(A.preparerEnvoi({ client: 'X', email: 'x@example.com' }, 'email', 'Bonjour'),
    { ok: true, lien: 'mailto:x@example.com?subject=Devis%20%20%3A%20&body=Bonjour' });
});

test('what the quote form refuses: an unreadable or negative amount, a sending day to come', () => {
  const J = '2026-10-15';
  const cas = [
    [{ montant: 2400, dateEnvoi: '2026-10-15' }, { ok: true }],
    [{ montant: 0, dateEnvoi: '2020-01-01' }, { ok: true }],
    [{ montant: NaN, dateEnvoi: '2026-10-01' }, { ok: false, raison: 'Montant illisible : écrivez par exemple 2400 ou 2 400,50.' }],
    [{ montant: -1, dateEnvoi: '2026-10-01' }, { ok: false, raison: 'Montant négatif : indiquez le montant du devis, par exemple 2 400.' }],
    [{ montant: 10, dateEnvoi: '2026-10-16' }, { ok: false, raison: "Date d'envoi à venir : indiquez le jour où le devis a été envoyé, au plus tard le 15/10/2026." }],
    [{ montant: 10, dateEnvoi: '2099-01-01' }, { ok: false, raison: "Date d'envoi à venir : indiquez le jour où le devis a été envoyé, au plus tard le 15/10/2026." }],
  ];
  for (const [champs, attendu] of cas) assert.deepEqual(A.verifierDevis(champs, J), attendu, JSON.stringify(champs));
  // Today is the tool's day, simulated days included.
  exemple();
  changerJour(3);
  assert.equal(A.verifierDevis({ montant: 1, dateEnvoi: '2026-10-15' }).ok, true);
  assert.equal(A.verifierDevis({ montant: 1, dateEnvoi: '2026-10-16' }).ok, false);
});

test('the send link', () => {
  const q = { numero: '', objet: 'Cuisine', email: 'a@example.com', tel: '0612345678' };
  assert.equal(A.lienEnvoi(q, 'email', 'Bonjour'), 'mailto:a@example.com?subject=Devis%20%20%3A%20Cuisine&body=Bonjour');
  assert.equal(A.lienEnvoi({ ...q, numero: undefined }, 'email', 'x'), 'mailto:a@example.com?subject=Devis%20%20%3A%20Cuisine&body=x');
  assert.equal(A.lienEnvoi({ ...q, email: '' }, 'email', 'x'), undefined);
  assert.equal(A.lienEnvoi({ ...q, tel: '' }, 'sms', 'x'), undefined);
  assert.equal(A.lienEnvoi(q, 'autre', 'x'), 'https://wa.me/33612345678?text=x');
});

test('postponements: 2 days for a follow-up, 7 for a close proposal', () => {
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

test('answers, closing and putting back', () => {
  exemple();
  A.repondre('d1', 'accepte');
  assert.equal(item('v-d1-1'), undefined);
  assert.deepEqual(d('d1').reponse, { jour: '2026-10-12' });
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

test('adding, editing and deleting a quote', () => {
  remettre();
  E.remplacerEtat(E.etatVide());
  const q = A.ajouterDevis({
    client: '  Mme Martin ', numero: ' D-1 ', objet: ' Cuisine ', montant: 2400.004,
    dateEnvoi: '2026-09-01', email: ' m@example.com ', tel: '', canal: 'email',
  });
  assert.match(q.id, /^d-/);
  assert.deepEqual(Object.keys(q), ['id', 'numero', 'client', 'objet', 'montant', 'dateEnvoi', 'email', 'tel', 'canal', 'statut', 'relances']);
  assert.deepEqual([q.client, q.numero, q.objet, q.montant, q.email], ['Mme Martin', 'D-1', 'Cuisine', 2400, 'm@example.com']);
  assert.deepEqual(E.etat.journal.map((l) => l.texte), [
    `Devis ajouté${NB}: Mme Martin (2${NB}400${NB}€).`,
    `<b>Passage</b>${NB}: 1 devis vérifié. 1 à classer après J+20 (Mme Martin).`,
  ]);
  A.classer('c-' + q.id);
  A.modifierDevis(q.id, { client: 'Mme Martin', numero: 'D-1', objet: 'Cuisine', montant: 1250.5, dateEnvoi: '2026-10-01', email: '', tel: '06', canal: 'sms' });
  assert.equal(q.statut, 'classe');
  assert.equal(q.montant, 1250.5);
  assert.equal(E.etat.journal.length, 4);
  A.supprimerDevis(q.id);
  assert.deepEqual([E.etat.devis, E.etat.aValider], [[], []]);
  assert.equal(E.etat.journal.length, 4);
});

test('quote ids stay unique when the kit draws one already taken', () => {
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
