// The input wiring: chips, typing, the four windows, Escape, the veil and the focus.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { preparer, ouvrir, stocke, texte, textes, devis, etatDe, NB, JOUR } from './aide.mjs';

let s;
before(async () => { s = await preparer(); });
after(async () => { await s.fermer(); });
const ouvre = (options) => ouvrir(s.page, s.hote.url, options);

const item = (id, devisId, autres = {}) => ({ id, type: 'relance', devisId, n: 1, texte: 'Bonjour,\nà bientôt.', canal: 'email', jour: JOUR, j: 6, ...autres });
const deuxDevis = () => etatDe({
  devis: [devis('a', 6, { client: 'Mme Lefèvre', montant: 2480 }), devis('b', 2, { montant: 1000 })],
  aValider: [item('v-a-1', 'a')],
});

// The texts the total shows from now until it has stayed still a while
// (at least the length of a count, however slow the machine).
function suivreTotal(page) {
  return page.evaluate(() => new Promise((fin) => {
    const total = document.getElementById('total');
    const vus = [total.textContent];
    const debut = performance.now();
    let dernier = debut;
    const obs = new MutationObserver(() => { vus.push(total.textContent); dernier = performance.now(); });
    obs.observe(total, { childList: true, characterData: true, subtree: true });
    const regarder = () => {
      const t = performance.now();
      if (t - debut > 1500 && t - dernier > 600) { obs.disconnect(); fin(vus); } else setTimeout(regarder, 100);
    };
    regarder();
  }));
}

// The texts written into the total's live region until the count is over.
function suivreAnnonces(page) {
  return page.evaluate(() => new Promise((fin) => {
    const annonce = document.getElementById('total-annonce');
    const vus = [];
    const obs = new MutationObserver(() => vus.push(annonce.textContent));
    obs.observe(annonce, { childList: true, characterData: true, subtree: true });
    setTimeout(() => { obs.disconnect(); fin(vus); }, 2500);
  }));
}

// Answers the next confirmation and gives back its question.
function confirmer(page, accepte) {
  return new Promise((r) => page.once('dialog', async (d) => { r(d.message()); await (accepte ? d.accept() : d.dismiss()); }));
}

const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const fenetres = (page) => page.locator('#fenetre-zone .fenetre').count();
const actif = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.getAttribute('name') || e.getAttribute('data-action') || e.id || e.textContent;
});

test("une puce de canal change l'élément et son bouton, enregistré, sans animation du compte", async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  const suivi = suivreTotal(p);
  await p.click('#v-a-1 .canal[data-canal="whatsapp"]');
  assert.equal(await p.locator('#v-a-1 .canal[aria-pressed="true"]').textContent(), 'WhatsApp');
  assert.equal(await p.locator('#v-a-1 .bouton-plein').textContent(), 'Valider et envoyer par WhatsApp');
  assert.equal((await stocke(p)).aValider[0].canal, 'whatsapp');
  assert.deepEqual([...new Set(await suivi)], [`3${NB}480${NB}€`]);
});

test('une puce de filtre redessine la liste et est enregistrée', async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  await p.click('#filtres [data-filtre="clos"]');
  assert.equal(await texte(p, '#liste-devis .vide'), 'Aucun devis ici.Changez de filtre.');
  assert.equal(await p.locator('#filtres [aria-pressed="true"]').getAttribute('data-filtre'), 'clos');
  assert.equal((await stocke(p)).filtre, 'clos');
});

test("taper dans un message : le curseur et l'élément restent, écrit à la pause ou en quittant le champ", async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  const zone = p.locator('#v-a-1 textarea.message');
  await zone.evaluate((z) => { z.marque = 1; z.focus(); z.setSelectionRange(7, 7); });
  const avant = await zone.evaluate((z) => z.offsetHeight);
  // The keystrokes and the check run in one go, well within the pause.
  const [juste, plusTard] = await p.evaluate(async (cle) => {
    const z = document.querySelector('#v-a-1 textarea.message');
    for (const c of ' Mme') {
      z.setRangeText(c, z.selectionStart, z.selectionStart, 'end');
      z.dispatchEvent(new InputEvent('input', { bubbles: true, data: c, inputType: 'insertText' }));
    }
    const lu = () => JSON.parse(localStorage.getItem(cle)).aValider[0].texte;
    const tout = lu();
    await new Promise((r) => setTimeout(r, 600));
    return [tout, lu()];
  }, 'elvarin.relances');
  assert.equal(juste, 'Bonjour,\nà bientôt.', "pas d'enregistrement complet à chaque touche");
  assert.equal(plusTard, 'Bonjour Mme,\nà bientôt.', "écrit une fois que l'utilisateur marque une pause");
  assert.deepEqual(await zone.evaluate((z) => [z.marque, z.selectionStart, document.activeElement === z]), [1, 11, true]);
  for (let i = 0; i < 12; i++) await p.keyboard.press('Enter');
  assert.ok(await zone.evaluate((z) => z.offsetHeight) > avant, 'la zone grandit avec son texte');
  // Leaving the field writes with the next frame, without waiting for the pause.
  const ecrit = await p.evaluate(async (cle) => {
    document.querySelector('#v-a-1 textarea.message').blur();
    await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 50)); });
    return JSON.parse(localStorage.getItem(cle)).aValider[0].texte;
  }, 'elvarin.relances');
  assert.equal(ecrit, `Bonjour Mme${'\n'.repeat(12)},\nà bientôt.`);
});

test('taper puis masquer ou quitter la page écrit aussitôt ce qui attend', async (t) => {
  const p = s.page;
  for (const evenement of ['visibilitychange', 'pagehide']) {
    await t.test(evenement, async () => {
      await ouvre({ etat: deuxDevis() });
      const ecrit = await p.evaluate(([cle, ev]) => {
        const z = document.querySelector('#v-a-1 textarea.message');
        z.value = 'Texte tapé';
        z.dispatchEvent(new InputEvent('input', { bubbles: true }));
        if (ev === 'pagehide') window.dispatchEvent(new PageTransitionEvent('pagehide'));
        else {
          Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
          document.dispatchEvent(new Event('visibilitychange'));
          delete document.visibilityState;
        }
        return JSON.parse(localStorage.getItem(cle)).aValider[0].texte;
      }, ['elvarin.relances', evenement]);
      assert.equal(ecrit, 'Texte tapé');
    });
  }
});

test('le total en attente compte après une réponse, et aussitôt quand les animations sont réduites', async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  let suivi = suivreTotal(p);
  const annonces = suivreAnnonces(p);
  await p.click('#devis-a [data-type="accepte"]');
  const vus = await suivi;
  assert.equal(vus.at(-1), `1${NB}000${NB}€`);
  // A reader hears the final figure once, not each frame of the count.
  assert.deepEqual(await annonces, [`1${NB}000${NB}€`]);
  assert.deepEqual(await p.evaluate(() => [document.getElementById('total').ariaHidden, document.getElementById('total-annonce').ariaLive]),
    ['true', 'polite']);
  assert.ok(vus.length > 5, 'dessiné sur plusieurs images');
  assert.ok(vus.some((v) => v !== vus[0] && v !== vus.at(-1)), 'passe par des chiffres intermédiaires');

  await ouvre({ etat: deuxDevis(), reduit: true });
  suivi = suivreTotal(p);
  await p.click('#devis-a [data-type="refuse"]');
  assert.deepEqual([...new Set(await suivi)].slice(-1), [`1${NB}000${NB}€`]);
  assert.ok((await suivi).length <= 2);
});

test('formulaire du devis : un nouveau devis un jour simulé, son montant et ses vérifications', async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ decalage: 3, derniereBoucle: '2026-10-15' }) });
  await p.click('[data-action="ajouter"]');
  assert.equal(await texte(p, '#fenetre-titre'), 'Ajouter un devis envoyé');
  assert.equal(await p.locator('.fenetre').getAttribute('role'), 'dialog');
  assert.equal(await p.locator('.fenetre').getAttribute('aria-modal'), 'true');
  assert.equal(await actif(p), 'client', 'le focus est sur le premier champ');
  const f = p.locator('#form-devis');
  assert.deepEqual(await f.locator('.champ > span').allTextContents(),
    ['Client', 'N° du devis', 'Objet', 'Montant (€)', 'Envoyé le', 'E-mail', 'Téléphone', 'Relancer par', "Formule d'appel"]);
  assert.deepEqual(await f.locator('input, select').evaluateAll((l) => l.map((e) => [e.name, e.type, e.required, e.placeholder, e.value])), [
    ['client', 'text', true, 'Mme Martin', ''],
    ['numero', 'text', false, 'D-2026-050', ''],
    ['objet', 'text', true, "Pose d'une cuisine", ''],
    ['montant', 'text', true, '2 400', ''],
    ['dateEnvoi', 'date', true, '', '2026-10-15'],
    ['email', 'email', false, '', ''],
    ['tel', 'tel', false, '', ''],
    ['canal', 'select-one', false, undefined, 'email'],
    ['salutation', 'text', false, 'Madame Durand', ''],
  ]);
  assert.equal(await f.locator('[name="montant"]').getAttribute('inputmode'), 'decimal');
  assert.deepEqual(await textes(p, '#form-devis option'), ['E-mail', 'WhatsApp', 'SMS']);
  assert.deepEqual(await textes(p, '#form-devis .actions button'), ['Annuler', 'Enregistrer']);

  // The browser's own validation stops an empty required field.
  await p.click('#form-devis [type="submit"]');
  assert.equal(await fenetres(p), 1);
  assert.equal((await stocke(p)).devis.length, 0);

  await f.locator('[name="client"]').fill('Mme Test');
  await f.locator('[name="objet"]').fill('Cuisine');
  await f.locator('[name="montant"]').fill('abc');
  await p.click('#form-devis [type="submit"]');
  assert.equal(await toast(p), `Montant illisible${NB}: écrivez par exemple 2400 ou 2 400,50.`);
  assert.equal(await fenetres(p), 1);
  assert.equal(await f.locator('[name="montant"]').inputValue(), 'abc');
  assert.equal((await stocke(p)).devis.length, 0);

  await f.locator('[name="montant"]').fill('1 250,50');
  await f.locator('[name="canal"]').selectOption('sms');
  await p.click('#form-devis [type="submit"]');
  assert.equal(await fenetres(p), 0);
  assert.equal(await actif(p), 'ajouter', 'le focus revient sur « + Devis »');
  const d = (await stocke(p)).devis[0];
  assert.deepEqual([d.client, d.objet, d.montant, d.dateEnvoi, d.canal, d.statut], ['Mme Test', 'Cuisine', 1250.5, '2026-10-15', 'sms', 'attente']);
});

test("formulaire du devis : modifier garde la réponse, supprimer demande d'abord", async () => {
  const p = s.page;
  const rel = [{ n: 1, jour: JOUR, heure: '08:00', canal: 'email' }];
  await ouvre({ etat: etatDe({ devis: [devis('a', 3, { statut: 'rappeler', montant: 1250.5, relances: rel, reponse: { jour: JOUR } })] }) });
  await p.click('#devis-a .qui button');
  assert.equal(await texte(p, '#fenetre-titre'), 'Modifier le devis');
  assert.equal(await p.locator('[name="montant"]').inputValue(), '1250.5');
  assert.equal(await p.locator('[name="client"]').inputValue(), 'Client a');
  assert.deepEqual(await textes(p, '#form-devis .actions button'), ['Supprimer', 'Annuler', 'Enregistrer']);
  await p.locator('[name="objet"]').fill('  Nouvel objet ');
  await p.click('#form-devis [type="submit"]');
  const d = (await stocke(p)).devis[0];
  assert.deepEqual([d.objet, d.statut, d.relances.length, d.reponse], ['Nouvel objet', 'rappeler', 1, { jour: JOUR }]);
  assert.equal(await actif(p), 'editer', 'le bouton du nom redessiné reprend le focus');

  await p.click('#devis-a .qui button');
  let question = confirmer(p, false);
  await p.click('[data-action="supprimer-devis"]');
  assert.equal(await question, 'Supprimer le devis de Client a ?');
  assert.equal(await fenetres(p), 1);
  assert.equal((await stocke(p)).devis.length, 1);
  question = confirmer(p, true);
  await p.click('[data-action="supprimer-devis"]');
  await question;
  assert.equal(await fenetres(p), 0);
  assert.equal((await stocke(p)).devis.length, 0);
});

test('réglages : champs, ordre des délais et ce qui est enregistré', async (t) => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  await p.click('#carte-boucle [data-action="reglages"]');
  assert.equal(await texte(p, '#fenetre-titre'), 'Réglages de la boucle');
  assert.deepEqual(await p.locator('#form-reglages input[type="number"]').evaluateAll((l) => l.map((e) => [e.name, e.type, e.min, e.max, e.value])), [
    ['r1', 'number', '1', '60', '5'], ['r2', 'number', '2', '90', '12'], ['arret', 'number', '3', '120', '20'],
  ]);
  assert.equal(await p.locator('[name="signature"]').inputValue(), 'Jean Dupont');
  assert.equal(await p.locator('[name="signature"]').getAttribute('placeholder'), 'Prénom Nom\nEntreprise · téléphone');
  const cas = [
    ['5, 5 and 20 are refused', ['5', '5', '20'], false],
    ['an empty first delay reads 0', ['', '12', '20'], true],
    ['4, 5 and 6 are taken', ['4', '5', '6'], true],
  ];
  for (const [nom, [r1, r2, arret], pris] of cas) {
    await t.test(nom, async () => {
      if (!(await fenetres(p))) await p.click('#carte-boucle [data-action="reglages"]');
      await p.fill('[name="signature"]', '  Léa  ');
      await p.fill('[name="r1"]', r1);
      await p.fill('[name="r2"]', r2);
      await p.fill('[name="arret"]', arret);
      await p.click('#form-reglages [type="submit"]');
      const r = (await stocke(p)).reglages;
      if (pris) {
        assert.equal(await fenetres(p), 0);
        assert.deepEqual(r, {
          signature: 'Léa', r1: Number(r1), r2: Number(r2), arret: Number(arret), modeles: {}, canaux: { r1: null, r2: null },
        });
      } else {
        assert.equal(await toast(p), `Les délais doivent se suivre${NB}: 1re relance < 2e relance < arrêt.`);
        assert.equal(await fenetres(p), 1);
        assert.equal(r.r2, 12);
      }
    });
  }
});

test('menu Fichier : entrées, import à sa place, Échap et le focus', async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  await p.click('[data-action="menu"]');
  assert.equal(await texte(p, '#fenetre-titre'), 'Fichier');
  assert.deepEqual(await p.locator('.menu-liste button').evaluateAll((l) => l.map((b) => [b.dataset.m, b.textContent])), [
    ['importer', 'Importer des devis (CSV, depuis un tableur)'],
    ['exporter', 'Exporter les devis (CSV)'],
    ['sauver', 'Sauvegarde complète (fichier JSON)'],
    ['restaurer', 'Restaurer une sauvegarde (JSON)'],
    ['exemple', "Recharger l'exemple (données fictives)"],
    ['effacer', 'Tout effacer'],
    ['aide', 'Aide'],
  ]);
  assert.equal(await actif(p), 'Importer des devis (CSV, depuis un tableur)');
  await p.click('[data-m="importer"]');
  assert.equal(await fenetres(p), 1);
  assert.equal(await texte(p, '#fenetre-titre'), 'Importer des devis');
  assert.equal(await actif(p), 'csv-texte');
  assert.equal(await p.locator('#csv-texte').getAttribute('placeholder'), 'Collez ici, ou choisissez un fichier');
  assert.equal(await texte(p, '.exemple-csv'),
    'numero;client;objet;montant;date_envoi;email;telephone\nD-2026-050;Mme Martin;Pose cuisine;4 200,00;02/10/2026;mme.martin@example.com;');
  assert.equal(await p.locator('.fenetre .discret').count(), 1, "pas d'avis d'exemple hors de l'exemple");
  assert.deepEqual(await textes(p, '.fenetre .actions button'), ['Choisir un fichier…', 'Importer']);
  await p.keyboard.press('Escape');
  assert.equal(await fenetres(p), 0);
  assert.equal(await actif(p), 'menu', 'le focus revient sur « Fichier »');

  // "Tout effacer" declined: nothing changes, the menu closes all the same.
  await p.click('[data-action="menu"]');
  const question = confirmer(p, false);
  await p.click('[data-m="effacer"]');
  assert.equal(await question, 'Effacer tous les devis, relances et le journal ?');
  assert.equal(await fenetres(p), 0);
  assert.equal((await stocke(p)).devis.length, 2);
});

test("la fenêtre d'import : ses deux toasts", async () => {
  const p = s.page;
  await ouvre();
  await p.click('[data-action="menu"]');
  await p.click('[data-m="importer"]');
  assert.equal(await p.locator('.fenetre .discret').last().textContent(), "Les devis d'exemple seront retirés.");
  assert.equal(await p.locator('.fenetre .discret').first().innerHTML(),
    'Choisissez le fichier de votre tableur ou de votre logiciel de devis (.xlsx, .xls, .ods, .csv, .txt, .tsv), ou collez '
    + 'ses lignes. Colonnes reconnues : <b>client</b>, <b>objet</b>, <b>montant</b>, <b>date d\'envoi</b>, et si possible '
    + '<b>numéro</b>, <b>e-mail</b>, <b>téléphone</b>, <b>statut</b>. Un devis déjà là (même numéro, même client) est mis à jour.');
  await p.fill('#csv-texte', 'client;montant;date');
  await p.click('#csv-go');
  assert.equal(await toast(p), `Aucun devis reconnu. Vérifiez la ligne d'en-tête.`);
  assert.equal(await fenetres(p), 1);

  await p.fill('#csv-texte', 'client;montant;date\nMme A;100;02/10/2026\n;5;02/10/2026\nM. B;abc;02/10/2026\nM. C;5;hier');
  await p.click('#csv-go');
  assert.equal(await fenetres(p), 0);
  assert.equal(await toast(p), `1 devis importé, 3 ligne(s) ignorée(s)${NB}: ligne 3 sans client${NB}; ligne 4 montant illisible`);
  const etat = await stocke(p);
  assert.equal(etat.exemple, false);
  assert.deepEqual(etat.devis.map((d) => d.client), ['Mme A']);
});

test("le voile ferme, la fenêtre elle-même non ; sans devis l'exemple revient sans qu'on le demande", async () => {
  const p = s.page;
  await ouvre({ etat: etatDe() });
  await p.click('[data-action="menu"]');
  await p.locator('.fenetre').click({ position: { x: 10, y: 60 } });
  assert.equal(await fenetres(p), 1);
  await p.locator('.voile').click({ position: { x: 5, y: 5 } });
  assert.equal(await fenetres(p), 0);

  // A text selection dragged out of a field onto the veil keeps the window and what was typed.
  await p.click('[data-action="ajouter"]');
  await p.fill('[name="client"]', 'Mme Dupré');
  const champ = await p.locator('[name="client"]').boundingBox();
  await p.mouse.move(champ.x + champ.width - 4, champ.y + champ.height / 2);
  await p.mouse.down();
  await p.mouse.move(3, 3, { steps: 4 });
  await p.mouse.up();
  assert.equal(await fenetres(p), 1);
  assert.equal(await p.locator('[name="client"]').inputValue(), 'Mme Dupré');
  await p.keyboard.press('Escape');

  await p.click('[data-action="menu"]');
  await p.locator('.fenetre .fermer').click();
  assert.equal(await fenetres(p), 0);

  // From the keyboard: the close button and "Annuler" work as clicks.
  for (const sel of ['.fenetre .fermer', '.fenetre [data-fermer]:not(.voile):not(.fermer)']) {
    await p.click('[data-action="ajouter"]');
    await p.focus(sel);
    await p.keyboard.press('Enter');
    assert.equal(await fenetres(p), 0, sel);
    assert.equal(await actif(p), 'ajouter');
  }

  let demande = false;
  p.once('dialog', (d) => { demande = true; d.dismiss(); });
  await p.click('[data-action="menu"]');
  await p.click('[data-m="exemple"]');
  assert.equal(demande, false);
  assert.equal(await fenetres(p), 0);
  assert.equal(await texte(p, '#total'), `20${NB}770${NB}€`, 'remplacé avant le compte : pas de décompte');
  p.removeAllListeners('dialog');
});

test("menu Fichier : une sauvegarde restaurée, un fichier qui n'en est pas une, et un fichier CSV lu dans l'import", async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  const fichier = (contenu, name) => ({ name, mimeType: 'application/octet-stream', buffer: Buffer.from(contenu) });
  const sauvegarde = fichier(JSON.stringify(etatDe({ devis: [devis('z', 3)] })), 'sauvegarde.json');
  // [file, answer to the question (none asked: null), toast, quotes after]
  const cas = [
    [sauvegarde, false, null, ['a', 'b']],
    [sauvegarde, true, `Sauvegarde restaurée${NB}: 1 devis.`, ['z']],
    [fichier('pas du JSON', 'notes.json'), null, "Ce fichier n'est pas une sauvegarde des relances.", ['z']],
  ];
  for (const [f, reponse, message, ids] of cas) {
    const questions = [];
    const repondre = (d) => { questions.push(d.message()); return reponse ? d.accept() : d.dismiss(); };
    p.on('dialog', repondre);
    await p.evaluate(() => document.querySelector('.toast')?.classList.remove('visible'));
    const avant = await p.evaluate(() => localStorage.getItem('elvarin.relances'));
    await p.click('[data-action="menu"]');
    const choix = p.waitForEvent('filechooser');
    await p.click('[data-m="restaurer"]');
    const chooser = await choix;
    assert.equal(await chooser.element().getAttribute('accept'), '.json,application/json');
    await chooser.setFiles(f);
    await p.waitForFunction(() => !document.querySelector('#fenetre-zone .fenetre'));
    p.off('dialog', repondre);
    assert.deepEqual(questions, reponse === null ? [] : [`Remplacer vos données par la sauvegarde «${NB}sauvegarde.json${NB}» ?`]);
    if (message) assert.equal(await toast(p), message);
    else assert.equal(await p.evaluate(() => localStorage.getItem('elvarin.relances')), avant);
    assert.deepEqual((await stocke(p)).devis.map((d) => d.id), ids);
  }

  await p.click('[data-action="menu"]');
  await p.click('[data-m="importer"]');
  const choix = p.waitForEvent('filechooser');
  await p.click('#csv-fichier');
  await (await choix).setFiles(fichier('\ufeffclient;montant;date\nMme Ré;12;02/10/2026', 'devis.csv'));
  // The file is read beside the text box, never into it; its preview and counts show.
  await p.waitForSelector('#csv-apercu table');
  assert.equal(await p.locator('#csv-texte').inputValue(), '');
  assert.equal(await p.locator('#csv-nom').textContent(), 'devis.csv · 1 Ko');
  assert.equal(await p.locator('#csv-go').textContent(), `Importer${NB}: 1 ajouté`);
  assert.equal((await stocke(p)).devis.length, 1, "rien d'importé encore");
  await p.click('#csv-go');
  assert.equal(await toast(p), '1 devis importé.');
});

test("un aperçu d'import plus large que sa fenêtre défile dans sa boîte : le texte et « Importer » restent dans la fenêtre", async () => {
  const p = s.page;
  const large = ['numero;client;objet;montant;date_envoi;email;telephone;note',
    ...[1, 2, 3].map((i) => `D-2026-00${i};Entreprise générale du bâtiment ${i};Rénovation complète d'une maison de maître ${i};`
      + `12 500,00;02/10/2026;contact.entreprise.generale${i}@example.com;06 12 34 56 7${i};Rappeler après les congés d'hiver`)].join('\n');
  for (const [l, h] of [[1280, 860], [390, 844]]) {
    await p.setViewportSize({ width: l, height: h });
    await ouvre();
    await p.click('[data-action="menu"]');
    await p.click('[data-m="importer"]');
    await p.fill('#csv-texte', large);
    await p.waitForSelector('#csv-apercu table');
    const m = await p.evaluate(() => {
      const f = document.querySelector('.fenetre');
      const boite = f.getBoundingClientRect();
      const dans = (sel) => {
        const b = document.querySelector(sel).getBoundingClientRect();
        return b.left >= boite.left && b.right <= boite.right;
      };
      const apercu = document.querySelector('.apercu-import');
      return { deborde: f.scrollWidth - f.clientWidth, aide: dans('.formulaire > p'), bouton: dans('#csv-go'),
        defile: apercu.scrollWidth > apercu.clientWidth };
    });
    assert.deepEqual(m, { deborde: 0, aide: true, bouton: true, defile: true }, `${l}px`);
  }
  await p.setViewportSize({ width: 1280, height: 860 });
});

test("en mode démonstration aucun clic n'ouvre de fenêtre ni ne change quoi que ce soit", async () => {
  const p = s.page;
  await p.goto(`${s.hote.url}?film`);
  await p.waitForFunction(() => document.getElementById('total').textContent !== '0 €');
  const avant = await p.evaluate(() => document.getElementById('page').innerHTML);
  await p.click('[data-action="ajouter"]');
  await p.click('[data-action="menu"]');
  await p.click('#jour-plus-1');
  assert.equal(await fenetres(p), 0);
  assert.equal(await p.evaluate(() => document.getElementById('page').innerHTML), avant);
});

test('formulaire du devis : ce que les relances ne pourraient pas utiliser est refusé avec sa raison, la fenêtre restant ouverte', async () => {
  const p = s.page;
  await ouvre({ etat: etatDe() });
  await p.click('[data-action="ajouter"]');
  const f = p.locator('#form-devis');
  const remplir = async (champs) => {
    const valeurs = { client: 'Mme Test', objet: 'Cuisine', montant: '2 400', dateEnvoi: JOUR, email: '', tel: '', canal: 'email', ...champs };
    for (const [nom, v] of Object.entries(valeurs)) {
      if (nom === 'canal') await f.locator('[name="canal"]').selectOption(v);
      else await f.locator(`[name="${nom}"]`).fill(v);
    }
  };
  const cas = [
    [{ client: '   ' }, 'Client manquant : indiquez le nom du client.'],
    [{ montant: '12k' }, 'Montant illisible : « 12k » — écrivez-le en euros, sans k, M ni %.'],
    [{ montant: '1.250' }, 'Montant ambigu : « 1.250 » — écrivez 1 250 ou 1,25'],
    [{ montant: '1e307' }, 'Montant trop élevé : « 1e307 » — il doit rester sous 100 000 000 €.'],
    [{ dateEnvoi: '0026-10-12' }, "Date d'envoi illisible : indiquez un jour entre 1900 et 2100, par exemple le 02/10/2026."],
    [{ email: 'x@gmail' }, 'Adresse e-mail incorrecte : « x@gmail ». Corrigez-la, par exemple martin@exemple.fr, ou laissez le champ vide.'],
    [{ tel: '06 12 34 56 78' }, 'Relance par e-mail sans adresse e-mail : ajoutez-la ou choisissez WhatsApp / SMS.'],
    [{ tel: '12', canal: 'whatsapp' }, 'Numéro de téléphone incorrect : « 12 ». Corrigez-le, par exemple 06 12 34 56 78, ou laissez le champ vide.'],
  ];
  const typo = (t) => t.replace(/ ([:;?!»])/g, `${NB}$1`).replace(/« /g, `«${NB}`);
  for (const [champs, message] of cas) {
    await remplir(champs);
    await p.click('#form-devis [type="submit"]');
    assert.equal(await toast(p), typo(message), JSON.stringify(champs));
    assert.equal(await fenetres(p), 1, JSON.stringify(champs));
    assert.equal(await f.locator(`[name="${Object.keys(champs)[0]}"]`).inputValue(), Object.values(champs)[0]);
    assert.equal((await stocke(p)).devis.length, 0, JSON.stringify(champs));
  }
  // Corrected, it goes in.
  await remplir({ montant: '1 250', email: 'x@gmail.com', tel: '06 12 34 56 78', canal: 'whatsapp' });
  await p.click('#form-devis [type="submit"]');
  assert.equal(await fenetres(p), 0);
  const d = (await stocke(p)).devis[0];
  assert.deepEqual([d.client, d.montant, d.email, d.canal], ['Mme Test', 1250, 'x@gmail.com', 'whatsapp']);
  assert.deepEqual(s.erreurs, []);
});

test('« Aide » du menu Fichier : le guide en français, et le dossier des données quand le programme le donne', async () => {
  const p = s.page;
  const ouvrirAide = async () => {
    await p.click('[data-action="menu"]');
    await p.click('[data-m="aide"]');
    assert.equal(await fenetres(p), 1, "l'aide prend la place du menu");
    assert.equal(await texte(p, '#fenetre-titre'), 'Aide');
  };
  await ouvre({ etat: deuxDevis() });
  await ouvrirAide();
  assert.deepEqual(await textes(p, '.fenetre .aide h3'), [
    'La boucle, chaque jour', 'Ce que fait « Valider et envoyer »', 'Le simulateur de jours',
    'Importer des devis', 'Sauvegardes', 'Où sont vos données',
  ]);
  assert.match(await texte(p, '.fenetre .aide'), /Il n'envoie rien lui-même/);
  // A page with no program around it does not know the folder.
  assert.equal(await p.locator('.fenetre .aide-dossier').isVisible(), false);
  await p.keyboard.press('Escape');
  assert.equal(await fenetres(p), 0);
  assert.equal(await actif(p), 'menu', 'le focus revient sur « Fichier »');

  const dossier = '/home/jeanne/.local/share/Elvarin/Tavolin <b>';
  await p.addInitScript((d) => { window.elvHote = Object.freeze({ plateforme: 'Linux', dossier: d }); }, dossier);
  await ouvre({ etat: deuxDevis() });
  await ouvrirAide();
  assert.equal(await p.locator('.fenetre .aide-dossier').isVisible(), true);
  assert.equal(await texte(p, '.fenetre .aide-dossier code'), dossier);
  await p.keyboard.press('Escape');
});

test('un contrôle atteint par Tab sous l\'en-tête collant est amené juste en dessous', async () => {
  const p = s.page;
  await ouvre({ etat: deuxDevis() });
  // The journal focused, and the page scrolled so that the next control, a
  // channel chip, starts behind the header: the engine sees it as shown.
  await p.evaluate(() => {
    document.getElementById('journal').focus({ preventScroll: true });
    window.scrollBy(0, document.querySelector('.canal').getBoundingClientRect().top - 20);
  });
  await p.keyboard.press('Tab');
  assert.equal(await p.evaluate(() => document.activeElement.getAttribute('data-action')), 'canal');
  await p.waitForFunction(() => document.activeElement.getBoundingClientRect().top
    >= document.querySelector('.entete').getBoundingClientRect().bottom);
  // A control already clear of the header does not move the page.
  const avant = await p.evaluate(() => window.scrollY);
  await p.keyboard.press('Tab');
  await p.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await p.evaluate(() => window.scrollY), avant);
});
