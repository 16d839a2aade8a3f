// What the panels show, on the example data set and on small states.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { preparer, ouvrir, stocke, texte, textes, devis, etatDe, moins, NB, JOUR } from './aide.mjs';

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });
const ouvre = (options) => ouvrir(s.page, s.hote.url, options);

test("l'exemple à son premier matin", async () => {
  const p = s.page;
  await ouvre();
  assert.equal(await texte(p, '#total'), `20${NB}770${NB}€`);
  assert.equal(await texte(p, '#total-sous'), '7 devis envoyés sans réponse, dont 3 déjà relancés.');
  assert.equal(await p.locator('#total-sous b').textContent(), '7');
  assert.deepEqual(await textes(p, '#repartition dt'), ['À rappeler', 'Acceptés (30 jours)']);
  assert.deepEqual(await textes(p, '#repartition dd'), [`0${NB}€`, `1${NB}040${NB}€`]);

  assert.equal(await texte(p, '#bandeau .tampon-exemple'), 'Exemple, données fictives');
  assert.equal(await p.locator('#bandeau').isVisible(), true);
  assert.equal(await p.locator('#bandeau [data-action="vider"]').textContent(), "Effacer l'exemple et commencer");

  assert.equal(await texte(p, '#aujourdhui'), 'Lundi 12 octobre');
  assert.deepEqual(await textes(p, '#regles .regle'), ['J+51re relance préparée', 'J+122e relance préparée', 'J+20on arrête, à classer']);
  assert.equal(await texte(p, '#dernier-passage'), `Dernier passage : aujourd'hui à 9${NB}h. Prochain : demain matin.`);
  assert.equal(await p.locator('#jour-zero').isDisabled(), true);

  // The first pass ran at opening: its line is on top, as markup.
  const haut = p.locator('#journal li').first();
  assert.equal(await haut.getAttribute('class'), 'j-boucle');
  assert.equal(await haut.locator('span b').first().textContent(), 'Passage');
  assert.equal(await haut.locator('time').innerHTML(), '12 oct.<br>9&nbsp;h');
  assert.equal(await p.locator('#journal li').count(), 6);
  assert.equal(await p.locator('#journal li.j-envoi').count(), 4);

  // Items drawn in their stored order.
  const etat = await stocke(p);
  const ids = await p.locator('#liste-valider > *').evaluateAll((l) => l.map((e) => e.id));
  assert.deepEqual(ids, etat.aValider.map((v) => v.id));
  assert.deepEqual([...ids].sort(), ['c-d4', 'v-d1-1', 'v-d2-2', 'v-d3-1']);
  assert.equal(await texte(p, '#nb-valider'), '· 4 en attente de votre accord');
  assert.equal(await texte(p, '#titre-valider'), "À valider aujourd'hui · 4 en attente de votre accord");

  // Quote rows sorted by sending day; the accepted quote answered 7 days ago is still "En cours".
  const lignes = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id));
  assert.deepEqual(lignes, ['devis-d4', 'devis-d8', 'devis-d2', 'devis-d7', 'devis-d1', 'devis-d3', 'devis-d5', 'devis-d6']);
  assert.deepEqual(await textes(p, '#filtres .filtre'), ['En cours', 'En attente', 'À rappeler', 'Clos', 'Tous']);
  assert.deepEqual(await p.locator('#filtres .filtre').evaluateAll((l) => l.map((e) => e.getAttribute('aria-pressed'))),
    ['true', 'false', 'false', 'false', 'false']);
  assert.deepEqual(s.erreurs, []);
});

test('élément de relance : en-tête, puces, message et un bouton qui suit le canal', async () => {
  const p = s.page;
  const d = devis('d1', 6, { client: 'Mme <Martin>', objet: 'Cuisine & bain', montant: 2480.5 });
  const texteMessage = '\nBonjour,\nligne <b>deux</b>';
  await ouvre({ etat: etatDe({
    devis: [d, devis('d2', 6, { canal: 'sms' })],
    aValider: [
      { id: 'v-d1-1', type: 'relance', devisId: 'd1', n: 1, texte: texteMessage, canal: 'email', jour: JOUR, j: 6 },
      { id: 'v-d2-1', type: 'relance', devisId: 'd2', n: 1, texte: 'Salut', canal: 'sms', jour: JOUR, j: 6 },
    ],
  }) });
  const item = p.locator('#v-d1-1');
  assert.equal(await item.getAttribute('class'), 'brouillon carte');
  assert.deepEqual(await item.locator('.brouillon-tete > span').allTextContents(), ['Mme <Martin>', 'Cuisine & bain', `2${NB}481${NB}€`]);
  assert.equal(await item.locator('.statut.statut-stylo').textContent(), 'Relance 1');
  assert.equal(await item.locator('.brouillon-sous > span').nth(1).textContent(), 'envoyé le 6 oct., J+6');
  assert.equal(await item.locator('.jours').textContent(), 'J+6');
  const puces = item.locator('.canaux .canal');
  assert.deepEqual(await puces.allTextContents(), ['E-mail', 'WhatsApp', 'SMS']);
  assert.deepEqual(await puces.evaluateAll((l) => l.map((e) => [e.dataset.action, e.dataset.id, e.dataset.canal, e.getAttribute('aria-pressed')])),
    [['canal', 'v-d1-1', 'email', 'true'], ['canal', 'v-d1-1', 'whatsapp', 'false'], ['canal', 'v-d1-1', 'sms', 'false']]);
  assert.equal(await item.locator('.canaux').getAttribute('aria-label'), "Canal d'envoi");
  const zone = item.locator('textarea.message');
  assert.equal(await zone.inputValue(), texteMessage, 'un saut de ligne au début survit');
  assert.equal(await zone.getAttribute('aria-label'), 'Message pour Mme <Martin> (modifiable)');
  assert.equal(await zone.getAttribute('data-id'), 'v-d1-1');
  const hauteur = await zone.evaluate((z) => z.getBoundingClientRect().height);
  assert.ok(hauteur >= 150);
  assert.equal(await item.locator('.bouton-plein').textContent(), 'Valider et envoyer par e-mail');
  assert.equal(await item.locator('[data-action="plus-tard"]').textContent(), 'Plus tard');
  assert.deepEqual(await item.locator('.brouillon-actions button').evaluateAll((l) => l.map((b) => b.ariaLabel)),
    ['Valider et envoyer par e-mail, Mme <Martin>', 'Plus tard, Mme <Martin>']);
  assert.equal(await item.locator('.note-envoi').textContent(), `Ouvre votre messagerie${NB}: rien ne part sans vous.`);
  assert.equal(await p.locator('#v-d2-1 .bouton-plein').textContent(), 'Valider et envoyer par SMS');
  assert.equal(await p.locator('#v-d2-1 .canal[aria-pressed="true"]').textContent(), 'SMS');
});

test('une zone de message suit son texte : plus haute quand on tape des lignes, revenue à sa hauteur quand elles partent', async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({
    devis: [devis('d2', 6, { canal: 'sms' })],
    aValider: [{ id: 'v-d2-1', type: 'relance', devisId: 'd2', n: 1, texte: 'Salut', canal: 'sms', jour: JOUR, j: 6 }],
  }) });
  const zone = p.locator('#v-d2-1 textarea.message');
  const mesure = () => zone.evaluate((z) => ({ h: z.getBoundingClientRect().height, deborde: z.scrollHeight > z.clientHeight }));
  const depart = await mesure();
  await zone.click();
  await p.keyboard.press('Control+End');
  for (let i = 0; i < 8; i++) await p.keyboard.press('Enter');
  await p.keyboard.type('fin');
  const haute = await mesure();
  assert.ok(haute.h > depart.h + 50, `${haute.h} > ${depart.h}`);
  assert.equal(haute.deborde, false);
  // A line break replaced by a letter: as long a text, fewer lines.
  await p.keyboard.press('Home');
  await p.keyboard.press('Backspace');
  await p.keyboard.type('x');
  assert.ok((await mesure()).h < haute.h);
  for (let i = 0; i < 8; i++) await p.keyboard.press('Backspace');
  assert.equal(await zone.inputValue(), 'Salutfin');
  assert.equal(Math.round((await mesure()).h), Math.round(depart.h));
});

test('propositions de classement, éléments faits et un élément dont le devis est parti', async () => {
  const p = s.page;
  const deux = [{ n: 1, jour: moins(15), heure: '08:00', canal: 'email' }, { n: 2, jour: moins(8), heure: '08:00', canal: 'email' }];
  await ouvre({ etat: etatDe({
    devis: [devis('d1', 22), devis('d2', 25, { relances: deux }), devis('d3', 6, { client: 'Léa' }), devis('d4', 30, { client: 'Bob', statut: 'classe' })],
    aValider: [
      { id: 'c-d1', type: 'classer', devisId: 'd1', jour: JOUR, j: 22 },
      { id: 'c-d2', type: 'classer', devisId: 'd2', jour: JOUR, j: 25 },
      { id: 'v-d3-1', type: 'relance', devisId: 'd3', n: 1, texte: 'x', canal: 'sms', jour: JOUR, j: 6,
        fait: { jour: JOUR, heure: '09:05', action: 'envoi', canal: 'whatsapp' } },
      { id: 'c-d4', type: 'classer', devisId: 'd4', jour: JOUR, j: 30, fait: { jour: JOUR, heure: '10:00', action: 'classe' } },
      { id: 'v-d9-1', type: 'relance', devisId: 'd9', n: 1, texte: 'orphelin', canal: 'email', jour: JOUR, j: 6 },
    ],
  }) });
  const c1 = p.locator('#c-d1');
  assert.equal(await c1.getAttribute('class'), 'brouillon classer carte');
  assert.equal(await c1.locator('.statut-alerte').textContent(), 'J+22');
  assert.equal(await c1.locator('.brouillon-sous').textContent(),
    `J+22Envoyé le 20 sept., 0 relance sans réponse. La boucle s'arrête ici${NB}: on le classe${NB}?`);
  assert.match(await p.locator('#c-d2 .brouillon-sous').textContent(), /, 2 relances sans réponse\./);
  assert.deepEqual(await c1.locator('button').evaluateAll((l) => l.map((b) => [b.className, b.dataset.action, b.dataset.id, b.textContent, b.ariaLabel])), [
    ['bouton bouton-encre', 'classer', 'c-d1', 'Classer sans suite', 'Classer sans suite, Client d1'],
    ['bouton bouton-petit', 'plus-tard', 'c-d1', 'Garder 7 jours de plus', 'Garder 7 jours de plus, Client d1'],
    // A close proposal also offers the next follow-up, today.
    ['bouton bouton-petit', 'relancer', 'd1', 'Relancer maintenant', 'Relancer maintenant, Client d1'],
  ]);
  assert.equal(await p.locator('#v-d3-1').getAttribute('class'), 'fait');
  assert.equal(await p.locator('#v-d3-1 span').first().innerHTML(), 'Relance 1 envoyée à <b>Léa</b> par WhatsApp');
  assert.equal(await p.locator('#v-d3-1 .quand').textContent(), `9${NB}h${NB}05`);
  assert.equal(await p.locator('#c-d4 span').first().innerHTML(), 'Devis de <b>Bob</b> classé sans suite');
  assert.equal(await p.locator('#v-d9-1').count(), 0);
  // Open items only, the orphan included, count in the heading.
  assert.equal(await texte(p, '#nb-valider'), '· 3 en attente de votre accord');
});

test('total en attente : sous-ligne et répartition par état', async (t) => {
  const p = s.page;
  const une = [{ n: 1, jour: moins(3), heure: '08:00', canal: 'email' }];
  const cas = [
    ['one waiting quote followed up once', [devis('a', 9, { relances: une })], '1 devis envoyé sans réponse, dont 1 déjà relancé.', `1${NB}000${NB}€`],
    ['none waiting', [devis('a', 9, { statut: 'refuse', reponse: { jour: JOUR } })], 'Aucun devis en attente.', `0${NB}€`],
    ['two waiting, none followed up', [devis('a', 2), devis('b', 3, { montant: 'abc' })], '2 devis envoyés sans réponse.', `1${NB}000${NB}€`],
  ];
  for (const [nom, liste, sous, total] of cas) {
    await t.test(nom, async () => {
      await ouvre({ etat: etatDe({ devis: liste }) });
      assert.equal(await texte(p, '#total-sous'), sous);
      assert.equal(await texte(p, '#total'), total);
    });
  }
  await t.test('accepté sous 30 jours compte, 31 non ; les rappels comptent quel que soit leur âge', async () => {
    await ouvre({ etat: etatDe({ devis: [
      devis('a', 40, { statut: 'accepte', montant: 100, reponse: { jour: moins(30) } }),
      devis('b', 40, { statut: 'accepte', montant: 200, reponse: { jour: moins(31) } }),
      devis('c', 40, { statut: 'accepte', montant: 400 }),
      devis('d', 400, { statut: 'rappeler', montant: 3150, reponse: { jour: moins(300) } }),
      devis('e', 4, { statut: 'accepte', montant: 800, reponse: { jour: moins(-2) } }),
    ] }) });
    assert.deepEqual(await textes(p, '#repartition dd'), [`3${NB}150${NB}€`, `900${NB}€`]);
  });
});

test('carte du passage : décalage simulé, premier du mois, dernier passage', async () => {
  const p = s.page;
  const passe = { jour: '2026-10-14', heure: '07:30', type: 'boucle', html: true, texte: '<b>Passage</b> : rien.' };
  await ouvre({ etat: etatDe({ decalage: 3, derniereBoucle: '2026-10-15', journal: [passe,
    { jour: '2026-10-15', heure: '08:00', type: 'boucle', texte: 'Devis ajouté : X (1 €).' }] }) });
  // A reader hears the date and the mark apart; the eye sees only the mark's margin.
  assert.equal(await texte(p, '#aujourdhui'), `Jeudi 15 octobre, jour simulé, +3${NB}j`);
  assert.equal(await p.locator('#aujourdhui .sr-texte').evaluate((e) => e.getBoundingClientRect().width), 1);
  assert.equal(await texte(p, '#aujourdhui .simule'), `jour simulé, +3${NB}j`);
  assert.equal(await p.locator('#jour-zero').isDisabled(), false);
  assert.equal(await texte(p, '#dernier-passage'), `Dernier passage : 14 oct. à 7${NB}h${NB}30. Prochain : demain matin.`);

  await ouvre({ jour: '2026-10-01', etat: etatDe({ derniereBoucle: '2026-10-01', journal: [
    { jour: '2026-10-01', heure: '08:00', type: 'envoi', texte: 'Passage' }] }) });
  assert.equal(await texte(p, '#aujourdhui'), 'Jeudi 1er octobre');
  assert.equal(await p.locator('#aujourdhui .simule').count(), 0);
  assert.equal(await texte(p, '#journal time'), `1 oct.8${NB}h`);
  assert.equal(await texte(p, '#dernier-passage'), "La boucle passe à l'ouverture, puis chaque matin.");
});

test("journal : les 40 dernières lignes écrites, la plus récente d'abord, balisage seulement pour les lignes de passage", async () => {
  const p = s.page;
  const journal = Array.from({ length: 41 }, (_, i) => ({ jour: JOUR, heure: '08:00', type: 'envoi', texte: `ligne ${i}` }));
  journal.push({ jour: JOUR, heure: '08:01', type: 'reponse', texte: 'Mme <b>X</b> : accepté.' });
  journal.push({ jour: JOUR, heure: '08:02', type: 'boucle', html: true, texte: '<b>Passage</b> : <img src=x onerror="window.pirate=1"> fin' });
  await ouvre({ etat: etatDe({ journal }) });
  const lignes = p.locator('#journal > li');
  assert.equal(await lignes.count(), 40);
  assert.match(await lignes.nth(0).locator('span').innerHTML(), /^<b>Passage<\/b> : &lt;img src=x onerror="window.pirate=1"&gt; fin$/);
  assert.equal(await lignes.nth(1).locator('span').textContent(), 'Mme <b>X</b> : accepté.');
  assert.equal(await lignes.nth(1).getAttribute('class'), 'j-reponse');
  assert.equal(await lignes.nth(39).locator('span').textContent(), 'ligne 3');
  assert.equal(await p.evaluate(() => window.pirate), undefined);
});

test('états vides, avec et sans devis', async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ reglages: { signature: '', r1: 5, r2: 12, arret: 20 } }) });
  assert.equal(await texte(p, '#liste-valider .vide.carte'),
    "Rien à valider pour l'instant.Ajoutez vos devis envoyés (bouton « + Devis ») ou importez un tableau (menu Fichier).");
  assert.equal(await texte(p, '#liste-valider .manuscrit'), "Rien à valider pour l'instant.");
  assert.equal(await texte(p, '#liste-devis .vide'), 'Aucun devis ici.Ajoutez un devis ou importez un tableau.');
  assert.equal(await p.locator('#liste-devis .vide.carte').count(), 0);
  assert.equal(await texte(p, '#journal'), "Rien pour l'instant.");
  assert.equal(await texte(p, '#nb-valider'), '');
  assert.equal(await texte(p, '#bandeau span'), `Ajoutez votre signature pour qu'elle termine chaque relance${NB}:`);
  assert.equal(await p.locator('#bandeau [data-action="reglages"]').textContent(), 'Réglages');

  await ouvre({ etat: etatDe({ devis: [devis('a', 2, { statut: 'refuse', reponse: { jour: moins(20) } })] }) });
  assert.equal(await texte(p, '#liste-valider .vide'), "Rien à valider pour l'instant.La boucle repasse demain matin.");
  assert.equal(await texte(p, '#liste-devis .vide'), 'Aucun devis ici.Changez de filtre.');
  assert.equal(await p.locator('#bandeau').isHidden(), true);
});

test('lignes de devis : noms échappés, points, pastilles, réponses et filtres', async (t) => {
  const p = s.page;
  const r = (n) => Array.from({ length: n }, (_, i) => ({ n: i + 1, jour: moins(3), heure: '08:00', canal: 'email' }));
  const liste = [
    devis('a', 9, { client: '<i>Ana</i>', numero: '', relances: r(2) }),
    devis('b', 3),
    devis('c', 30, { statut: 'rappeler', relances: r(1) }),
    devis('d', 20, { statut: 'refuse', reponse: { jour: moins(7) } }),
    devis('e', 21, { statut: 'refuse', reponse: { jour: moins(8) } }),
    devis('f', 40, { statut: 'classe', reponse: { jour: moins(1) } }),
    devis('g', 3, { statut: 'bizarre' }),
  ];
  await ouvre({ etat: etatDe({ devis: liste, filtre: 'tous' }) });
  const a = p.locator('#devis-a');
  assert.equal(await a.locator('.qui button').textContent(), '<i>Ana</i>');
  assert.equal(await a.locator('.qui button').getAttribute('data-action'), 'editer');
  assert.equal(await a.locator('.num').textContent(), '');
  assert.equal(await a.locator('.infos > span').first().textContent(), `${await p.evaluate((j) => Elv.dateCourte(j), moins(9))}, J+9`);
  assert.equal(await a.locator('.points').getAttribute('title'), '2 relance(s)');
  assert.equal(await a.locator('.points').getAttribute('aria-label'), '2 relance(s) envoyée(s)');
  assert.equal(await a.locator('.points').getAttribute('role'), 'img');
  assert.deepEqual(await a.locator('.points i').evaluateAll((l) => l.map((e) => e.className)), ['plein', 'plein']);
  assert.equal(await a.locator('.statut').textContent(), 'Relancé 2×');
  // Each answer's accessible name adds the client to its visible text.
  assert.deepEqual(await a.locator('.reponses button').evaluateAll((l) => l.map((b) => [b.className, b.dataset.action, b.dataset.type, b.dataset.id, b.textContent, b.ariaLabel])), [
    ['bouton bouton-reponse', 'rep', 'accepte', 'a', 'Accepté', 'Accepté, <i>Ana</i>'],
    ['bouton bouton-reponse', 'rep', 'refuse', 'a', 'Refusé', 'Refusé, <i>Ana</i>'],
    ['bouton bouton-reponse', 'rep', 'rappeler', 'a', 'À rappeler', 'À rappeler, <i>Ana</i>'],
    ['bouton-texte', 'relancer', undefined, 'a', 'Relancer maintenant', 'Relancer maintenant, <i>Ana</i>'],
  ]);
  assert.deepEqual(await p.locator('#devis-c .points i').evaluateAll((l) => l.map((e) => e.className)), ['plein', '']);
  assert.equal(await p.locator('#devis-c .statut').getAttribute('class'), 'statut statut-contour');
  assert.equal(await p.locator('#devis-c .statut').textContent(), 'À rappeler');
  assert.equal(await p.locator('#devis-c').getAttribute('class'), 'devis-ligne');
  assert.equal(await p.locator('#devis-d').getAttribute('class'), 'devis-ligne clos');
  assert.equal(await p.locator('#devis-d .reponses').innerHTML(),
    '<button type="button" class="bouton-texte" data-action="rep" data-type="attente" data-id="d" aria-label="Remettre en attente, Client d">Remettre en attente</button>');
  assert.equal(await p.locator('#devis-f .statut').textContent(), 'Classé sans suite');
  assert.equal(await p.locator('#devis-g .statut').getAttribute('class'), 'statut statut-stylo');
  assert.equal(await p.locator('#devis-g .statut').textContent(), 'En attente');
  assert.equal(await p.locator('#devis-g').getAttribute('class'), 'devis-ligne');

  const filtres = [
    ['cours', ['f', 'c', 'd', 'a', 'b', 'g']],
    ['attente', ['a', 'b']],
    ['rappeler', ['c']],
    ['clos', ['f', 'e', 'd']],
    ['tous', ['f', 'c', 'e', 'd', 'a', 'b', 'g']],
    ['inconnu', ['f', 'c', 'd', 'a', 'b', 'g']],
  ];
  for (const [filtre, ids] of filtres) {
    await t.test(`filtre ${filtre}`, async () => {
      await ouvre({ etat: etatDe({ devis: liste, filtre }) });
      const vus = await p.locator('#liste-devis .devis-ligne').evaluateAll((l) => l.map((e) => e.id.slice(6)));
      assert.deepEqual(vus, ids);
      const presse = await p.locator('#filtres [aria-pressed="true"]').evaluateAll((l) => l.map((e) => e.dataset.filtre));
      assert.deepEqual(presse, filtre === 'inconnu' ? [] : [filtre]);
    });
  }
});
