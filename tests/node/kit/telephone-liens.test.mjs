import { test } from 'node:test';
import assert from 'node:assert/strict';
import { telChiffres, telInter, telAffiche, telValide } from '../../../outils/commun/telephone.js';
import { liens } from '../../../outils/commun/liens.js';

const N = '\u00a0';

test('formes des numéros de téléphone', () => {
  const cas = [
    // [entry, telChiffres, telInter, telAffiche, telValide]
    ['06 12 34 56 78', '0612345678', '33612345678', `06${N}12${N}34${N}56${N}78`, true],
    ['06.12.34.56.78', '0612345678', '33612345678', `06${N}12${N}34${N}56${N}78`, true],
    ['+33 6 12 34 56 78', '+33612345678', '33612345678', `06${N}12${N}34${N}56${N}78`, true],
    ['0033 6 12 34 56 78', '0033612345678', '33612345678', '0033 6 12 34 56 78', true],
    ['+44 20 7946 0000', '+442079460000', '442079460000', '+44 20 7946 0000', true],
    ['612345678', '612345678', '612345678', '612345678', false],
    ['(0)1-23-45-67-89', '0123456789', '33123456789', `01${N}23${N}45${N}67${N}89`, true],
    ['+1234567890123456', '+1234567890123456', '1234567890123456', '+1234567890123456', false],
    ['++33612345678', '++33612345678', '+33612345678', '++33612345678', false],
    ['', '', '', '', false],
    [null, '', '', '', false],
    [undefined, '', '', '', false],
  ];
  for (const [tel, chiffres, inter, affiche, valide] of cas) {
    assert.deepEqual([telChiffres(tel), telInter(tel), telAffiche(tel), telValide(tel)],
      [chiffres, inter, affiche, valide], String(tel));
  }
});

test("les liens d'envoi encodent chaque valeur comme composant d'URI", () => {
  const cas = [
    [liens.mailto('jean@exemple.fr', 'Devis D-12', "Bonjour,\nvoici l'été : 12 €"),
      "mailto:jean@exemple.fr?subject=Devis%20D-12&body=Bonjour%2C%0Avoici%20l'%C3%A9t%C3%A9%20%3A%2012%20%E2%82%AC"],
    [liens.mailto('', 'a@b', 'c@d'), 'mailto:?subject=a%40b&body=c%40d'],
    [liens.mailto('a+b@x.fr', `x${N}y`, null), 'mailto:a%2Bb@x.fr?subject=x%C2%A0y&body='],
    [liens.whatsapp('06 12 34 56 78', 'Bonjour !'), 'https://wa.me/33612345678?text=Bonjour%20!'],
    [liens.whatsapp('', 'x y'), 'https://wa.me/?text=x%20y'],
    [liens.sms('06 12 34 56 78', 'a+b (c)'), 'sms:+33612345678?&body=a%2Bb%20(c)'],
    [liens.sms('', 'x'), 'sms:?&body=x'],
    [liens.sms(undefined, undefined), 'sms:?&body='],
    [liens.whatsapp('+44 20 7946 0000', 'x*~_.-'), 'https://wa.me/442079460000?text=x*~_.-'],
  ];
  for (const [obtenu, attendu] of cas) assert.equal(obtenu, attendu);
});

test('un demi-caractère UTF-16 isolé dans un message ne casse pas le lien', () => {
  assert.equal(liens.sms('0612345678', 'a\ud83db'), 'sms:+33612345678?&body=a%EF%BF%BDb');
  assert.equal(liens.sms('0612345678', '😀'), 'sms:+33612345678?&body=%F0%9F%98%80');
});
