// The follow-up plan through the real page: the wordings in the settings
// window with their preview and checks, "Relancer maintenant", call-backs, the
// formula of address in the quote form, and a validation taken back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  preparer, ouvrir, stocke, texte, textes, devis, etatDe, moins, NB, enregistrerLiens, liensOuverts,
} from './aide.mjs';

let env;
let p;
before(async () => {
  env = await preparer();
  p = env.page;
  await enregistrerLiens(p);
});
after(async () => {
  assert.deepEqual(env.erreurs, []);
  await env.fermer();
});

const url = () => env.hote.url;
const ouvre = (options) => ouvrir(p, url(), options);

test('la fenêtre des réglages : une formulation avec son aperçu en direct, refusée quand elle ne se lit pas, enregistrée, puis vidée', async () => {
  await ouvre({ etat: etatDe({ devis: [devis('a', 6, { client: 'Pharmacie du Centre', salutation: 'Madame Durand' })] }) });
  // The pass runs at the first action: the settings drafting the open item.
  await p.click('[data-action="reglages"]');
  const fenetre = p.locator('#form-reglages');
  assert.match(await fenetre.locator('[data-apercu="r1"]').textContent(), /^Aperçu \(e-mail\) pour Pharmacie du Centre/);
  await fenetre.locator('[name="r1-email"]').fill('{bonjour}, {client} : devis {numero} du {date}, {jours} jours.\n{signature}');
  assert.equal(await fenetre.locator('[data-apercu="r1"]').textContent(),
    `Aperçu (e-mail) pour Pharmacie du Centre\n\nObjet : Devis D-a : Objet a\n\nBonjour Madame Durand, Pharmacie du Centre${NB}: devis D-a du 6 octobre, 6 jours.\nJean Dupont`);
  await fenetre.locator('[name="r1-court"]').fill('Bonjour {prenom}');
  assert.equal(await fenetre.locator('[data-apercu="r1"]').textContent(), `Variable inconnue {prenom}.`);
  await fenetre.locator('button[type="submit"]').click();
  assert.match(await texte(p, '.toast'), /^Relance 1, texte court \(WhatsApp, SMS\)\u00a0: variable inconnue \{prenom\}/);
  assert.equal(await p.locator('#form-reglages').count(), 1);
  await fenetre.locator('[name="r1-court"]').fill('Court {client}');
  await fenetre.locator('[name="canal-r2"]').selectOption('sms');
  await fenetre.locator('button[type="submit"]').click();
  assert.equal(await p.locator('#form-reglages').count(), 0);
  const s = await stocke(p);
  assert.deepEqual(s.reglages.modeles, { r1: { email: '{bonjour}, {client} : devis {numero} du {date}, {jours} jours.\n{signature}', court: 'Court {client}' } });
  assert.deepEqual(s.reglages.canaux, { r1: null, r2: 'sms' });
  // The settings' pass prepared the follow-up with the new wording.
  assert.equal(s.aValider[0].texte, `Bonjour Madame Durand, Pharmacie du Centre${NB}: devis D-a du 6 octobre, 6 jours.\nJean Dupont`);
  // "Revenir aux formulations proposées" empties the step: the drafts take the built-in wording again.
  await p.click('[data-action="reglages"]');
  await p.click('[data-revenir="r1"]');
  assert.equal(await p.locator('[name="r1-email"]').inputValue(), '');
  assert.match(await p.locator('[data-apercu="r1"]').textContent(), /Bonjour Madame Durand,\n\n/);
  await p.click('#form-reglages button[type="submit"]');
  const apres = await stocke(p);
  assert.deepEqual(apres.reglages.modeles, {});
  assert.match(apres.aValider[0].texte, /^Bonjour Madame Durand,\n\n/);
});

test('« Relancer maintenant » sur une ligne de devis, une proposition de classement et dans le formulaire du devis', async () => {
  const vieux = devis('v', 25, { relances: [{ n: 1, jour: moins(20) }, { n: 2, jour: moins(10) }], premiereProposee: moins(20) });
  await ouvre({
    etat: etatDe({
      devis: [devis('j', 2), vieux, devis('f', 1)],
      aValider: [{ id: 'c-v', type: 'classer', devisId: 'v', jour: moins(0), j: 25 }],
    }),
  });
  await p.click('#devis-j [data-action="relancer"]');
  assert.deepEqual(await textes(p, '#liste-valider .brouillon .qui'), ['Client v', 'Client j']);
  assert.equal(await p.locator('#devis-j [data-action="relancer"]').count(), 0);
  await p.click('#c-v [data-action="relancer"]');
  assert.equal(await p.locator('#c-v').count(), 0);
  assert.match(await texte(p, '#v-v-3 .statut'), /Relance 3/);
  await p.click('#devis-f [data-action="editer"]');
  await p.click('#form-devis [data-action="relancer"]');
  assert.equal(await p.locator('#form-devis').count(), 0);
  assert.equal(await p.locator('#v-f-1').count(), 1);
  assert.deepEqual((await stocke(p)).journal.map((l) => l.texte).slice(-1), ['Relance 1 préparée pour Client f (à votre demande).']);
});

test('« À rappeler » demande le jour et une note ; ce jour-là, le rappel ouvre le téléphone', async () => {
  await ouvre({ etat: etatDe({ devis: [devis('a', 8, { client: 'M. Roux', tel: '06 12 34 56 78' })] }) });
  await p.click('#devis-a [data-action="rep"][data-type="rappeler"]');
  assert.equal(await p.locator('#form-rappel [name="rappel"]').inputValue(), '2026-10-19');
  await p.fill('#form-rappel [name="rappel"]', '2026-10-13');
  await p.fill('#form-rappel [name="note"]', 'après 18 h');
  await p.click('#form-rappel button[type="submit"]');
  const s = await stocke(p);
  assert.deepEqual(s.devis[0].reponse, { type: 'rappeler', jour: '2026-10-12', rappel: '2026-10-13', note: 'après 18 h' });
  // The simulated next day shows the call-back; a simulation opens nothing.
  await p.click('[data-action="jour+1"]');
  let carte = p.locator('#r-a');
  assert.equal(await carte.locator('.appel').textContent(), `Rappeler M. Roux — 06${NB}12${NB}34${NB}56${NB}78`);
  assert.equal(await carte.locator('.note-reponse').textContent(), 'après 18 h');
  await carte.locator('[data-action="valider"]').click();
  assert.deepEqual(await liensOuverts(p), []);
  // On the day itself the call-back opens the telephone.
  await ouvre({ etat: etatDe({ derniereBoucle: '2026-10-11', devis: [devis('a', 8, { client: 'M. Roux', tel: '06 12 34 56 78', statut: 'rappeler',
    reponse: { type: 'rappeler', jour: '2026-10-11', rappel: '2026-10-12', note: 'après 18 h' } })] }) });
  carte = p.locator('#r-a');
  await carte.locator('[data-action="valider"]').click();
  assert.deepEqual(await liensOuverts(p), ['tel:+33612345678']);
  assert.match(await texte(p, '#liste-valider .fait'), /Appel à M\. Roux/);
  // The note shows in the quote form, where it can be changed.
  await p.click('#devis-a [data-action="editer"]');
  assert.equal(await p.locator('#form-devis [name="note"]').inputValue(), 'après 18 h');
});

test("la formule d'appel du formulaire rédige à nouveau un brouillon intact ; un brouillon modifié garde son texte avec un avis ; ce qui est parti est listé", async () => {
  await ouvre({ etat: etatDe({ devis: [devis('a', 6, { client: 'Pharmacie du Centre' }), devis('b', 6, { client: 'Pharmacie du Centre' })], derniereBoucle: '' }) });
  assert.match(await p.locator('#v-a-1 textarea').inputValue(), /^Bonjour Pharmacie,/);
  await p.locator('#v-b-1 textarea').fill('Bonjour Pharmacie, mon texte.');
  for (const id of ['a', 'b']) {
    await p.click(`#devis-${id} [data-action="editer"]`);
    await p.fill('#form-devis [name="salutation"]', 'Madame Durand');
    await p.click('#form-devis button[type="submit"]');
  }
  assert.match(await p.locator('#v-a-1 textarea').inputValue(), /^Bonjour Madame Durand,\n\n/);
  assert.equal(await p.locator('#v-b-1 textarea').inputValue(), 'Bonjour Pharmacie, mon texte.');
  assert.match(await texte(p, '#v-b-1 .avis-brouillon'), /Le devis a changé/);
  assert.equal(await p.locator('#v-a-1 .avis-brouillon').count(), 0);
  // Sent, then listed in the form, newest first, as it went.
  await p.click('#v-b-1 [data-action="canal"][data-canal="sms"]');
  await p.click('#v-b-1 [data-action="valider"]');
  await p.click('#devis-b [data-action="editer"]');
  assert.deepEqual(await textes(p, '.envois .envoi-texte'), ['Bonjour Pharmacie, mon texte.']);
  assert.match(await texte(p, '.envois .envoi-tete'), /^Relance 1 · 12.oct\. à 9.h · SMS$/);
});

test("« Annuler » dans le toast reprend une validation pendant 10 secondes, et dit que la messagerie s'est ouverte", async () => {
  await ouvre({ etat: etatDe({ devis: [devis('a', 6)], derniereBoucle: '' }) });
  await p.click('#v-a-1 [data-action="valider"]');
  assert.equal((await liensOuverts(p)).length, 1);
  assert.match(await texte(p, '.toast'), /Votre messagerie s'est déjà ouverte/);
  assert.equal((await stocke(p)).devis[0].relances.length, 1);
  await p.click('.toast .toast-bouton');
  assert.equal(await p.locator('#v-a-1 textarea').count(), 1);
  const s = await stocke(p);
  assert.deepEqual([s.devis[0].relances, s.journal.filter((l) => l.type === 'envoi')], [[], []]);
  assert.match(await texte(p, '.toast'), /de nouveau à valider/);
  // After 10 seconds the button is gone.
  await p.click('#v-a-1 [data-action="valider"]');
  await p.clock.runFor(10500);
  assert.equal(await p.locator('.toast .toast-bouton').count(), 0);
});
