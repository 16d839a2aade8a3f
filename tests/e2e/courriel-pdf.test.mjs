// The e-mail follow-up with the quote's PDF, in the real window: validating
// hands xdg-email (a stand-in first on PATH, which records what it is given
// and copies the attached file) the subject, the text, the address and the
// quote's file from the data folder; when xdg-email fails, the mailto: link
// goes to xdg-open as for any e-mail.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { demarrerHote } from '../outils/hote.mjs';
import { lancerNavigateur } from '../outils/navigateur.mjs';
import { attendreDessin, attendreFenetre, attendreOuvertures, cliquer, faussesApplications, quand, TITRE } from './bureau.mjs';
import { aujourdhui, CLE, dossierDonnees, recordMartin } from './stockage.mjs';

// A small PDF's bytes: what matters is that the file handed over is this one.
const PDF = Buffer.from('%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n% devis D-1\n%%EOF\n');
const TEXTE = 'Bonjour Mme Martin,\n\nJe reviens vers vous.\n\nJe vous remets le devis en pièce jointe.\n\nMoi';

const record = () => recordMartin({ pdf: { nom: 'devis D-1.pdf' } },
  [{ id: 'v-a-1', type: 'relance', devisId: 'a', n: 1, texte: TEXTE, canal: 'email', jour: aujourdhui(), j: 6 }]);

// An xdg-email that writes its arguments (NUL after each) and a copy of the
// attached file, then ends with `code`.
function fauxXdgEmail(dossier, code) {
  const journal = join(dossier, 'xdg-email.args');
  const copie = join(dossier, 'piece-recue.pdf');
  writeFileSync(join(dossier, 'xdg-email'), `#!/bin/sh
for a in "$@"; do printf '%s\\0' "$a"; done > '${journal}.tmp'
while [ $# -gt 0 ]; do [ "$1" = --attach ] && cp "$2" '${copie}'; shift; done
mv '${journal}.tmp' '${journal}'
exit ${code}
`);
  chmodSync(join(dossier, 'xdg-email'), 0o755);
  return {
    arguments: () => (existsSync(journal) ? readFileSync(journal, 'utf8').split('\0').slice(0, -1) : null),
    copie: () => readFileSync(copie),
  };
}

// Where the validation button sits in a 1280 by 860 window, from the page's own
// layout in Chromium with the same record.
async function boutonValider(url) {
  const navigateur = await lancerNavigateur();
  try {
    const page = await navigateur.contexte.newPage();
    await page.goto(url);
    await page.evaluate(([cle, r]) => localStorage.setItem(cle, JSON.stringify(r)), [CLE, record()]);
    await page.reload();
    const b = await page.locator('[data-action="valider"][data-id="v-a-1"]').boundingBox();
    return { x: Math.round(b.x + b.width / 2), y: Math.round(b.y + b.height / 2) };
  } finally {
    await navigateur.fermer();
  }
}

for (const [nom, code] of [['xdg-email reçoit le message et le PDF', 0], ['xdg-email échoue : repli sur mailto:', 3]]) {
  test(nom, async () => {
    const home = mkdtempSync(join(tmpdir(), 'tavolin-home-'));
    const fausses = faussesApplications();
    const xdg = fauxXdgEmail(fausses.dossier, code);
    const donnees = dossierDonnees(home);
    mkdirSync(join(donnees, 'devis-pdf'), { recursive: true });
    writeFileSync(join(donnees, 'relances.json'), JSON.stringify(record()));
    writeFileSync(join(donnees, 'devis-pdf', 'a.pdf'), PDF);
    let hote;
    try {
      hote = await demarrerHote({ home, env: { PATH: fausses.chemin } });
      const id = await attendreFenetre(TITRE, hote.enfant);
      await attendreDessin(id);
      const { x, y } = await boutonValider(hote.url);
      cliquer(id, x, y);
      const args = await quand(() => xdg.arguments(), 'xdg-email appelé');
      assert.deepEqual(args, ['--utf8', '--subject', 'Devis D-1 : Cuisine', '--body', TEXTE,
        '--attach', realpathSync(join(donnees, 'devis-pdf', 'a.pdf')), 'martin@exemple.fr']);
      assert.ok(xdg.copie().equals(PDF));
      if (code === 0) {
        await new Promise((r) => setTimeout(r, 1000));
        assert.deepEqual(fausses.ouvertures(), []);
      } else {
        const [adresse] = await attendreOuvertures(fausses, 1);
        assert.match(adresse, /^mailto:martin@exemple\.fr\?subject=Devis%20D-1%20%3A%20Cuisine&body=Bonjour/);
      }
      // Recorded as any follow-up, in the file.
      await quand(() => JSON.parse(readFileSync(join(donnees, 'relances.json'), 'utf8')).devis[0].relances.length === 1,
        'la relance notée dans le fichier');
    } finally {
      await hote?.arreter();
      rmSync(home, { recursive: true, force: true, maxRetries: 10 });
      rmSync(fausses.dossier, { recursive: true, force: true, maxRetries: 10 });
    }
  });
}
