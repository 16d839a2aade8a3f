import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remettre } from './kit.mjs';

import { remplacerEtat, etatExemple, etatVide } from '../../../outils/relances/etat.js';
import { rediger, bonjour, jourMois, canalDe, TOURNURES, PHRASE_PIECE } from '../../../outils/relances/redaction.js';

const NB = '\u00a0';
const SIGNATURE = '\nVovidi Dizor\nMenuiserie Dizor';
const exemple = () => { remettre(); return remplacerEtat(etatExemple('2026-10-12')); };
const quote = (id) => exemple().devis.find((d) => d.id === id);

test("les brouillons de l'exemple choisissent la formulation par le hachage de l'identifiant et du numéro", () => {
  const cas = [
    ['d1', 1, 2417760255, 0, 0, 'Bonjour Mme Lefèvre', '6 octobre', "(pose d'une porte d'entrée)"],
    ['d2', 2, 780459899, 1, 2, 'Bonjour M. Bernard', '29 septembre', '(placards sur mesure, chambre)'],
    ['d3', 1, 1257727917, 0, 0, 'Bonjour Mme Nguyen', '7 octobre', '(escalier, remplacement des marches)'],
    ['d5', 1, 3412563979, 0, 1, 'Bonjour M. Petit', '9 octobre', '(terrasse bois 18 m²)'],
    ['d7', 2, 3815410064, 1, 2, 'Bonjour M. et Mme Garnier', '3 octobre', '(plan de travail en chêne)'],
  ];
  for (const [id, n, h, liste, place, salut, date, objet] of cas) {
    assert.equal(Elv.hachage(id + ':' + n), h);
    const d = quote(id);
    const attendu = Elv.typo(TOURNURES[liste][place]
      .replace('{bonjour}', salut).replace('{date}', date).replace('({objet})', objet)
      .replace('{signature}', 'Vovidi Dizor\nMenuiserie Dizor'));
    assert.equal(rediger(d, n), attendu, id);
    assert.ok(rediger(d, n).startsWith(salut + ',\n\n'), id);
  }
});

test('textes rédigés entiers, espaces insécables compris', () => {
  assert.equal(rediger(quote('d1'), 1),
    "Bonjour Mme Lefèvre,\n\nJe reviens vers vous au sujet du devis envoyé le 6 octobre (pose d'une porte d'entrée)."
    + ` Avez-vous eu le temps d'y jeter un œil${NB}? Si quelque chose ne colle pas, le prix, le délai ou les matériaux,`
    + ` dites-le-moi${NB}: on peut l'ajuster.\n\nBonne journée,` + SIGNATURE);
  assert.equal(rediger(quote('d2'), 2),
    "Bonjour M. Bernard,\n\nJe n'ai pas eu de retour sur le devis du 29 septembre (placards sur mesure, chambre),"
    + ' alors je me permets de revenir vers vous. Si le budget coince, on peut regarder ensemble une version plus simple.'
    + ` Sinon, pas de souci${NB}: dites-le-moi et je classe le dossier.\n\nBonne journée,` + SIGNATURE);
  assert.equal(rediger(quote('d5'), 1),
    'Bonjour M. Petit,\n\nPetit message pour le devis du 9 octobre (terrasse bois 18 m²).'
    + ` Est-ce que tout est clair de votre côté${NB}? Je peux passer revoir un détail sur place si besoin.\n\nÀ bientôt,`
    + SIGNATURE);
  // q1 draws the first wording of the second follow-up, with its guillemets.
  const q = { id: 'q1', client: 'Mme Durand', objet: 'Cuisine', dateEnvoi: '2026-11-01' };
  assert.equal(rediger(q, 2),
    'Bonjour Mme Durand,\n\nJe me permets de revenir une dernière fois vers vous pour le devis du 1er novembre (cuisine).'
    + ` Mon planning des prochaines semaines se remplit${NB}: si le projet tient toujours, un simple «${NB}oui${NB}»`
    + ' me suffit pour vous réserver une date. Et si vous avez fait un autre choix, aucun souci, dites-le-moi simplement.'
    + '\n\nMerci,' + SIGNATURE);
});

test('une signature vide finit sur la formule de fin ; la deuxième formulation de la liste 2 sur sa dernière phrase', () => {
  remplacerEtat(etatVide());
  const q = { id: 'q0', client: 'M. Roux', objet: 'Portail', dateEnvoi: '2026-10-02' };
  assert.ok(rediger(q, 1).endsWith('\n\nÀ bientôt,'));
  assert.ok(rediger(q, 2).endsWith('répondez-moi avec un créneau qui vous arrange et je vous appelle.'));
  assert.ok(rediger(q, 2).includes('votre projet (portail)' + NB + '? Mon devis du 2 octobre'));
});

test('les textes insérés', () => {
  remplacerEtat(etatVide()).reglages.signature = '  \n Jean Dupont\n\n  Menuiserie Dupont · 06 \n ';
  const base = { id: 'd1', client: 'Mme Martin', dateEnvoi: '2026-10-06' };
  // Empty subject: the brackets and the blank before them go.
  assert.match(rediger({ ...base, objet: '  ' }, 1), /envoyé le 6 octobre\. Avez-vous/);
  // Only the first capital is lowered.
  assert.match(rediger({ ...base, objet: ' PVC double vitrage ' }, 1), /\(pVC double vitrage\)/);
  // Inner line breaks of the signature stay; its outer white space goes.
  assert.ok(rediger({ ...base, objet: 'x' }, 1).endsWith('Bonne journée,\nJean Dupont\n\n  Menuiserie Dupont · 06'));
  // Inserted texts get the typography too, and are inserted literally.
  const t = rediger({ ...base, client: 'Mme $& Martin !', objet: 'Urgent ? ({objet}) $1' }, 1);
  assert.ok(t.startsWith(`Bonjour Mme $& Martin${NB}!,`));
  // The subject brought a second "({objet})": the step without a blank fills that one.
  assert.ok(t.includes(`envoyé le 6 octobre (urgent${NB}? (urgent${NB}? ({objet}) $1) $1).`), t);
  // A number other than 1 or 2 drafts from list 1; the key still carries it.
  const h3 = Elv.hachage('d1:3') % 3;
  assert.ok(rediger({ ...base, objet: 'x' }, 3).includes(TOURNURES[0][h3].split('\n')[2].slice(0, 20)));
  // A redraft after editing the subject keeps the same wording.
  const a = rediger({ ...base, objet: 'Fenêtre' }, 1);
  const b = rediger({ ...base, objet: 'Porte' }, 1);
  assert.equal(a.replace('fenêtre', 'porte'), b);
});

test("la formule d'appel", () => {
  const cas = [
    [undefined, 'Bonjour'], ['', 'Bonjour'], ['   ', 'Bonjour'],
    ['Mme Lefèvre', 'Bonjour Mme Lefèvre'], ['M. et Mme Garnier', 'Bonjour M. et Mme Garnier'],
    ['M et Mme  Roux', 'Bonjour M et Mme  Roux'], ['  Mme ', 'Bonjour Mme'], ['Mme', 'Bonjour Mme'],
    ['Mmes Dupont', 'Bonjour Mmes'], ['Drouet Jean', 'Bonjour Drouet'], ['M Dupont', 'Bonjour M'],
    ['Dr Martin', 'Bonjour Dr Martin'], ['Dr. Martin', 'Bonjour Dr. Martin'], ['MADAME Lopez', 'Bonjour MADAME Lopez'],
    [`Mme${NB}Lopez`, `Bonjour Mme${NB}Lopez`], ['docteur', 'Bonjour docteur'],
    ['SCI Les Tilleuls', 'Bonjour'], ['Boulangerie Caron', 'Bonjour'], ['SOCIÉTÉ Générale', 'Bonjour'],
    ['SARL', 'Bonjour'], ['SARL. Martin', 'Bonjour SARL.'], ['Sasha Petit', 'Bonjour Sasha'],
    ['Garage\tDu Centre', 'Bonjour'], ['Jean-Pierre Dubois', 'Bonjour Jean-Pierre'], ['Durand', 'Bonjour Durand'],
  ];
  for (const [nom, salut] of cas) assert.equal(bonjour(nom), salut, String(nom));
});

test("le jour d'envoi et le canal par défaut", () => {
  assert.equal(jourMois('2026-10-06'), '6 octobre');
  assert.equal(jourMois('2026-11-01'), '1er novembre');
  assert.equal(jourMois('2027-02-28'), '28 février');
  const cas = [
    [{ canal: 'sms', email: 'a@example.com' }, 'sms'], [{ canal: 'fax', email: 'a@example.com' }, 'email'],
    [{ tel: '06' }, 'whatsapp'], [{ canal: 'toString', tel: '06' }, 'whatsapp'], [{}, 'email'],
  ];
  for (const [d, c] of cas) assert.equal(canalDe(d), c);
});

test("l'e-mail d'un devis qui a son PDF le dit joint, avant la formule de fin ; WhatsApp et SMS non", () => {
  const d = { ...quote('d1'), pdf: { nom: 'devis.pdf' } };
  const sans = rediger(quote('d1'), 1);
  const avec = rediger(d, 1);
  const fin = sans.lastIndexOf('\n\n');
  assert.equal(avec, sans.slice(0, fin) + '\n\n' + PHRASE_PIECE + sans.slice(fin));
  assert.equal(PHRASE_PIECE, 'Je vous remets le devis en pièce jointe.');
  for (const canal of ['whatsapp', 'sms']) assert.equal(rediger({ ...d, canal }, 1), rediger({ ...quote('d1'), canal }, 1), canal);
  // A signature with blank lines of its own keeps the sentence before the closing words.
  const signe = rediger(d, 2, 'Jean\n\nMenuiserie');
  assert.ok(signe.indexOf(PHRASE_PIECE) < signe.indexOf('Jean'));
  assert.equal(rediger({ ...d, pdf: null }, 1), sans);
});
