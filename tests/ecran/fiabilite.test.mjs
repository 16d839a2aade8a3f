// What the user hands the tool (files as spreadsheets save them, backups, the
// quote form) never stores wrong figures nor loses his quotes, and nothing
// fictitious or unusable reaches a client.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { preparer, ouvrir, stocke, texte, devis, etatDe, NB, JOUR, enregistrerLiens, liensOuverts } from './aide.mjs';

let s;
before(async () => {
  s = await preparer();
  await enregistrerLiens(s.page);
});
after(async () => { await s.fermer(); });
const ouvre = (options) => ouvrir(s.page, s.hote.url, options);

const fixture = (nom) => readFileSync(new URL(`../fixtures/csv/${nom}`, import.meta.url));
const toast = (page) => page.locator('.toast-zone .toast.visible').textContent();
const fenetres = (page) => page.locator('#fenetre-zone .fenetre').count();
const confirmer = (page) => new Promise((r) => page.once('dialog', async (d) => { r(d.message()); await d.accept(); }));
const stockeBrut = (page) => page.evaluate(async () => {
  await new Promise((r) => { requestAnimationFrame(() => setTimeout(r, 50)); });
  return localStorage.getItem('elvarin.relances');
});

async function fenetreImport(p) {
  await p.click('[data-action="menu"]');
  await p.click('[data-m="importer"]');
}

async function ajouterParFormulaire(p, champs) {
  await p.click('[data-action="ajouter"]');
  for (const [nom, valeur] of Object.entries(champs)) await p.fill(`[name="${nom}"]`, valeur);
  await p.click('#form-devis [type="submit"]');
}

async function restaurer(p, contenu) {
  await p.evaluate(() => document.querySelector('.toast')?.classList.remove('visible'));
  await p.click('[data-action="menu"]');
  const choix = p.waitForEvent('filechooser');
  await p.click('[data-m="restaurer"]');
  const accepter = (d) => d.accept();
  p.on('dialog', accepter);
  await (await choix).setFiles({ name: 'sauvegarde.json', mimeType: 'application/json', buffer: Buffer.from(contenu) });
  await p.waitForFunction(() => !document.querySelector('#fenetre-zone .fenetre'));
  const t = await toast(p);
  p.off('dialog', accepter);
  return t;
}

test("les fichiers tels que les tableurs les enregistrent s'importent avec leurs accents, montants et colonne de téléphone", async () => {
  const p = s.page;
  for (const nom of ['excel-windows-1252.csv', 'texte-unicode-utf16le.txt', 'utf8-bom.csv', 'utf8.csv']) {
    await ouvre({ etat: etatDe() });
    await fenetreImport(p);
    const choix = p.waitForEvent('filechooser');
    await p.click('#csv-fichier');
    await (await choix).setFiles({ name: nom, mimeType: 'text/csv', buffer: fixture(nom) });
    await p.click('#csv-go');
    assert.equal(await toast(p), '3 devis importés.', nom);
    assert.equal(await fenetres(p), 0);
    const e = await stocke(p);
    assert.deepEqual(e.devis.map((q) => [q.client, q.montant, q.dateEnvoi, q.email, q.tel, q.canal]), [
      ['Mme Lefèvre', 1200.5, '2026-10-02', '', '06 12 34 56 78', 'whatsapp'],
      ['M. Gérard', 3400, '2026-10-05', 'gerard@example.com', '', 'email'],
      ['Œuvres Caron', 980, '2026-10-07', '', '07 11 22 33 44', 'whatsapp'],
    ], nom);
    const liste = await p.locator('#liste-devis').innerText();
    assert.ok(liste.includes('Mme Lefèvre') && liste.includes('Œuvres Caron') && !liste.includes('\ufffd'), nom);
  }
});

test("une cellule entre guillemets jamais refermée, ou toutes les lignes refusées : l'import le dit, n'importe rien, la fenêtre reste", async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ devis: [devis('a', 3)] }) });
  const avant = await stockeBrut(p);
  const lignes = ['client;objet;montant;date'];
  // Row 6 of the file (a blank row above it): the quote opens the cell and never closes.
  for (let i = 2; i <= 10; i++) lignes.push(i === 4 ? '' : `Client ${i};${i === 6 ? '"Porte isolante' : 'Porte'};100;02/10/2026`);
  const cas = [
    [lignes.join('\n'), `Guillemet non refermé à la ligne 6${NB}: aucun devis importé. Corrigez cette ligne (ou doublez le guillemet) puis recommencez.`],
    ['client;montant;date\nA;1x200;02/10/2026\nB;-5;02/10/2026\nC;5;13/10/2026',
      `Aucun devis importé, 3 ligne(s) ignorée(s)${NB}: ligne 2 montant illisible${NB}; ligne 3 montant négatif`],
  ];
  await fenetreImport(p);
  for (const [contenu, message] of cas) {
    await p.fill('#csv-texte', contenu);
    await p.click('#csv-go');
    assert.equal(await toast(p), message);
    assert.equal(await fenetres(p), 1);
    assert.equal(await p.locator('#csv-texte').inputValue(), contenu);
    assert.equal(await stockeBrut(p), avant);
  }
});

test('les sauvegardes trafiquées sont réparées ou refusées, jamais prises à moitié', async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ devis: [devis('x', 3)] }) });
  const item = (id, devisId, autres = {}) => ({ id, type: 'relance', devisId, n: 1, texte: 'Bonjour,\nà bientôt.', canal: 'email', jour: JOUR, j: 6, ...autres });
  const repare = etatDe({
    devis: [devis('a', 6, { canal: 'whatsapp' }), devis('b', 6, { canal: 'sms' })],
    aValider: [item('v-perdu-1', 'perdu'), { id: 'c-perdu', type: 'classer', devisId: 'perdu', jour: JOUR, j: 30 },
      item('v-a-1', 'a', { canal: 'constructor' }), item('v-b-1', 'b', { texte: { html: 1 } })],
    decalage: 99999,
  });
  assert.equal(await restaurer(p, JSON.stringify(repare)), `Sauvegarde restaurée${NB}: 2 devis.`);
  const e = await stocke(p);
  // The unknown channel takes its quote's own; a known one stays.
  assert.deepEqual(e.aValider.map((it) => [it.id, it.canal]), [['v-a-1', 'whatsapp'], ['v-b-1', 'email']]);
  assert.equal(e.decalage, 0);
  assert.equal(await texte(p, '#nb-valider'), '· 2 en attente de votre accord');
  assert.equal(await p.locator('#v-a-1 .canal[aria-pressed="true"]').textContent(), 'WhatsApp');
  const brouillon = await p.locator('#v-b-1 textarea.message').inputValue();
  assert.ok(brouillon.startsWith('Bonjour Client') && brouillon.endsWith('Jean Dupont'), brouillon);

  // Orphans alone: nothing waits, and the panel says so.
  const orphelins = etatDe({ devis: [devis('a', 1)], aValider: [item('v-z-1', 'z'), item('v-y-1', 'y')] });
  await restaurer(p, JSON.stringify(orphelins));
  assert.deepEqual((await stocke(p)).aValider, []);
  assert.equal(await texte(p, '#liste-valider .manuscrit'), "Rien à valider pour l'instant.");

  // A client, subject or number that is not text: refused, nothing changes.
  const avant = await stockeBrut(p);
  for (const autres of [{ client: ['Mme', 'X'] }, { objet: 12 }, { numero: { n: 1 } }]) {
    const casse = etatDe({ devis: [devis('q', 2, autres)] });
    assert.equal(await restaurer(p, JSON.stringify(casse)), "Ce fichier n'est pas une sauvegarde des relances.");
    assert.equal(await stockeBrut(p), avant, JSON.stringify(autres));
  }
});

test("importer par-dessus l'exemple garde les devis saisis ou corrigés à la main, avec leurs éléments", async () => {
  const p = s.page;
  await ouvre();
  // A quote added by hand, sent 11 days ago: the pass prepares its follow-up at once.
  await ajouterParFormulaire(p, { client: 'Mme Martin', objet: 'Cuisine', montant: '2400', dateEnvoi: '2026-10-01', email: 'martin@example.com' });
  // An example quote corrected in the form.
  await p.click('#devis-d1 .qui button');
  await p.fill('[name="montant"]', '2600');
  await p.click('#form-devis [type="submit"]');
  const martin = (await stocke(p)).devis.find((q) => q.client === 'Mme Martin');
  assert.ok((await stocke(p)).aValider.some((it) => it.devisId === martin.id));

  await fenetreImport(p);
  await p.fill('#csv-texte', 'client;montant;date\nM. Import;10;02/10/2026');
  await p.click('#csv-go');
  assert.equal(await toast(p), '1 devis importé.');
  const e = await stocke(p);
  assert.equal(e.exemple, false);
  assert.deepEqual(e.devis.map((q) => [q.client, q.montant]), [['Mme Lefèvre', 2600], ['Mme Martin', 2400], ['M. Import', 10]]);
  // The kept quotes' items, and the imported quote's new one.
  assert.deepEqual(e.aValider.map((it) => it.devisId).sort(), e.devis.map((q) => q.id).sort());
  assert.equal(e.reglages.signature, '');
  for (const it of e.aValider) assert.ok(!it.texte.includes('Vovidi') && !it.texte.includes('Dizor'), it.texte);
  assert.ok(!(await p.locator('#liste-valider').innerText()).includes('Dizor'));
});

test("chaque façon de quitter l'exemple retire sa signature, et une signature saisie par l'utilisateur reste", async () => {
  const p = s.page;
  const sorties = {
    effacer: async () => {
      await p.click('[data-action="menu"]');
      const q = confirmer(p);
      await p.click('[data-m="effacer"]');
      await q;
    },
    vider: async () => {
      const q = confirmer(p);
      await p.click('#bandeau [data-action="vider"]');
      await q;
    },
    importer: async () => {
      await fenetreImport(p);
      await p.fill('#csv-texte', 'client;montant;date\nM. Import;10;12/10/2026');
      await p.click('#csv-go');
    },
  };
  for (const [nom, sortir] of Object.entries(sorties)) {
    for (const signature of ['', 'Paul Roy\nMenuiserie Roy']) {
      await ouvre();
      if (signature) {
        await p.click('#carte-boucle [data-action="reglages"]');
        await p.fill('[name="signature"]', signature);
        await p.click('#form-reglages [type="submit"]');
      }
      await sortir();
      await p.waitForFunction(() => !JSON.parse(localStorage.getItem('elvarin.relances')).exemple);
      assert.equal((await stocke(p)).reglages.signature, signature, `${nom} ${signature}`);
    }
  }
  // The next real follow-up is signed by the user only.
  await ajouterParFormulaire(p, { client: 'M. Vrai', objet: 'Volets', montant: '900', dateEnvoi: '2026-10-05', email: 'vrai@example.com' });
  const relance = (await stocke(p)).aValider.find((it) => it.type === 'relance');
  assert.ok(relance.texte.endsWith('Paul Roy\nMenuiserie Roy') && !relance.texte.includes('Dizor'), relance.texte);
});

test('un numéro ou une adresse inutilisable sur chaque canal : pourquoi, le formulaire du devis, rien de noté', async () => {
  const p = s.page;
  const item = (id, devisId, canal) => ({ id, type: 'relance', devisId, n: 1, texte: 'Bonjour', canal, jour: JOUR, j: 6 });
  await ouvre({
    etat: etatDe({
      devis: [devis('a', 6, { tel: 'abc', canal: 'whatsapp' }), devis('b', 6, { tel: '12', canal: 'sms' }), devis('c', 6, { email: 'abc' })],
      aValider: [item('v-a-1', 'a', 'whatsapp'), item('v-b-1', 'b', 'sms'), item('v-c-1', 'c', 'email')],
    }),
  });
  const avant = await stockeBrut(p);
  const cas = [
    ['v-a-1', 'Client a', `Numéro de téléphone incorrect pour Client a («${NB}abc${NB}»)${NB}: corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.`],
    ['v-b-1', 'Client b', `Numéro de téléphone incorrect pour Client b («${NB}12${NB}»)${NB}: corrigez-le, par exemple 06 12 34 56 78, ou choisissez l'e-mail.`],
    ['v-c-1', 'Client c', `Adresse e-mail incorrecte pour Client c («${NB}abc${NB}»)${NB}: corrigez-la ou choisissez WhatsApp / SMS.`],
  ];
  for (const [id, client, message] of cas) {
    await p.click(`#${id} [data-action="valider"]`);
    assert.equal(await toast(p), message);
    assert.equal(await texte(p, '#fenetre-titre'), 'Modifier le devis');
    assert.equal(await p.locator('[name="client"]').inputValue(), client);
    assert.deepEqual(await liensOuverts(p), []);
    const e = await stocke(p);
    assert.deepEqual([e.devis.flatMap((q) => q.relances), e.aValider.filter((it) => it.fait)], [[], []]);
    await p.keyboard.press('Escape');
  }
  assert.equal(JSON.parse(await stockeBrut(p)).journal.length, JSON.parse(avant).journal.length);

  // Corrected in the form, the follow-up goes.
  await p.click('#v-b-1 [data-action="valider"]');
  await p.fill('[name="tel"]', '06 12 34 56 78');
  await p.click('#form-devis [type="submit"]');
  await p.click('#v-b-1 [data-action="valider"]');
  assert.deepEqual(await liensOuverts(p), ['sms:+33612345678?&body=Bonjour']);
});

// The messaging program starts after the frame that shows the validation, so
// that its start does not hold that frame back; a page that goes first (hidden,
// closed by the host) hands the link over on its way out.
test("le lien d'une relance validée part après l'image qui la montre, ou dès que la page s'en va", async () => {
  const p = s.page;
  const item = (q) => ({ id: `v-${q}-1`, type: 'relance', devisId: q, n: 1, texte: `Bonjour ${q}`, canal: 'email', jour: JOUR, j: 6 });
  await ouvre({ etat: etatDe({ devis: ['a', 'b', 'c'].map((q) => devis(q, 6)), aValider: ['a', 'b', 'c'].map(item) }) });
  const vu = await p.evaluate(async () => {
    const valider = (q) => document.querySelector(`#v-${q}-1 [data-action="valider"]`).click();
    const nombre = () => window.liensOuverts.length;
    const r = {};
    // Next frame, then a task: the link is there by then.
    valider('a');
    r.aAuClic = nombre();
    await new Promise((fin) => { requestAnimationFrame(() => setTimeout(fin, 0)); });
    r.aApresImage = nombre();
    // Hidden before its frame: handed over at once.
    valider('b');
    r.bAuClic = nombre();
    window.dispatchEvent(new Event('pagehide'));
    r.bALaSortie = nombre();
    // The host's close, before the frame: handed over before it may quit.
    valider('c');
    r.cAuClic = nombre();
    await window.elvAvantFermeture();
    r.cFerme = nombre();
    return r;
  });
  assert.deepEqual(vu, { aAuClic: 0, aApresImage: 1, bAuClic: 1, bALaSortie: 2, cAuClic: 2, cFerme: 3 });
  const liens = await liensOuverts(p);
  assert.deepEqual(liens.map((l) => decodeURIComponent(l.split('body=')[1])), ['Bonjour a', 'Bonjour b', 'Bonjour c']);
});

test("le formulaire du devis refuse un montant négatif et un jour d'envoi à venir, en gardant ce qui a été saisi", async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ decalage: 3, derniereBoucle: '2026-10-15' }) });
  await p.click('[data-action="ajouter"]');
  await p.fill('[name="client"]', 'Mme Test');
  await p.fill('[name="objet"]', 'Cuisine');
  const cas = [
    ['-300', '2026-10-10', `Montant négatif${NB}: indiquez le montant du devis, par exemple 2 400.`],
    ['1x200', '2026-10-10', `Montant illisible${NB}: écrivez par exemple 2400 ou 2 400,50.`],
    ['300', '2026-10-16', `Date d'envoi à venir${NB}: indiquez le jour où le devis a été envoyé, au plus tard le 15/10/2026.`],
  ];
  for (const [montant, jour, message] of cas) {
    await p.fill('[name="montant"]', montant);
    await p.fill('[name="dateEnvoi"]', jour);
    await p.click('#form-devis [type="submit"]');
    assert.equal(await toast(p), message);
    assert.equal(await fenetres(p), 1);
    assert.deepEqual([await p.locator('[name="client"]').inputValue(), await p.locator('[name="montant"]').inputValue(),
      await p.locator('[name="dateEnvoi"]').inputValue()], ['Mme Test', montant, jour]);
    assert.deepEqual((await stocke(p)).devis, []);
  }
  // The simulated day itself is today.
  await p.fill('[name="dateEnvoi"]', '2026-10-15');
  await p.click('#form-devis [type="submit"]');
  assert.equal(await fenetres(p), 0);
  assert.deepEqual((await stocke(p)).devis.map((q) => [q.montant, q.dateEnvoi]), [[300, '2026-10-15']]);
  assert.ok(!(await p.locator('#liste-devis').innerText()).includes('J+-'));
});

test("l'export CSV écrit comme du texte un nom de client qui ressemble à une formule", async () => {
  const p = s.page;
  await ouvre({ etat: etatDe({ devis: [devis('a', 3, { client: '=HYPERLINK("http://x.example";"Payer")', montant: 1250.5, tel: '+33 6 12 34 56 78' })] }) });
  await p.click('[data-action="menu"]');
  const [telechargement] = await Promise.all([p.waitForEvent('download'), p.click('[data-m="exporter"]')]);
  const contenu = (await readFile(await telechargement.path())).toString('utf8');
  assert.equal(contenu, '\ufeffnumero;client;objet;montant;date_envoi;email;telephone;statut;relances;canal;reponse_le;relances_envoyees;formule_d_appel\r\n'
    + `D-a;"'=HYPERLINK(""http://x.example"";""Payer"")";Objet a;1250,5;09/10/2026;a@example.com;'+33 6 12 34 56 78;En attente;0;e-mail;;;`);
});

test('aucune erreur levée dans la page', () => {
  assert.deepEqual(s.erreurs, []);
});
