// The e-mail with the quote's PDF in the Windows build, under Wine: Simple MAPI
// (MAPISendMailW of mapi32.dll, loaded at run time) hands the recipient, the
// subject, the text and the file to the mail program. Wine's own MAPI provider
// takes the message and goes on with a mailto: link (it drops attachments,
// which is as far as Wine goes): its trace shows what it was given. Without
// mapi32.dll the program says that the mail program could not be asked, and
// the page then falls back to the mailto: link itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { EXECUTABLE_WINDOWS } from './executable.mjs';
import { preparerWine } from './wine.mjs';

const executer = promisify(execFile);

test('MAPISendMailW remet destinataire, sujet, texte et fichier ; sans mapi32.dll, le refus est dit', async () => {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-courriel-wine-'));
  // Whatever Wine then starts for the mailto: link ends here, not in a browser.
  const bin = join(dossier, 'bin');
  mkdirSync(bin);
  for (const nom of ['xdg-open', 'xdg-email', 'x-www-browser']) {
    writeFileSync(join(bin, nom), '#!/bin/sh\nexit 0\n');
    chmodSync(join(bin, nom), 0o755);
  }
  const wine = await preparerWine({ PATH: `${bin}:${process.env.PATH}` });
  try {
    const essai = join(dirname(EXECUTABLE_WINDOWS), 'tavolin-courriel-essai.exe');
    const piece = join(dossier, 'devis D-1.pdf');
    writeFileSync(piece, '%PDF-1.4\n%%EOF\n');
    const args = ['martin@exemple.fr', 'Devis D-1 : Cuisine', 'Je vous remets le devis en pièce jointe.',
      'Z:' + piece.replaceAll('/', '\\')];
    const { stdout, stderr } = await executer('wine', [essai, ...args], { env: { ...wine.env, WINEDEBUG: '-all,+winemapi' } });
    assert.equal(stdout.trim().split('\n').at(-1).trim(), 'joint');
    assert.match(stderr, /MAPISendMail To: "martin@exemple\.fr"/);
    // Wine names the file it leaves out: the path and the name as given.
    assert.ok(stderr.includes(`"${args[3].replaceAll('\\', '\\\\')}" ("devis D-1.pdf")`), stderr);
    // Wine writes the subject and the text as they go into its mailto: link.
    assert.match(stderr, /MAPISendMail Subject: "Devis%20D-1%20:%20Cuisine"/);
    assert.match(stderr, /MAPISendMail Body: "Je%20vous%20remets%20le%20devis%20en%20pi/);

    const sans = await executer('wine', [essai, ...args],
      { env: { ...wine.env, WINEDLLOVERRIDES: `${wine.env.WINEDLLOVERRIDES};mapi32=` } });
    assert.equal(sans.stdout.trim().split('\n').at(-1).trim(), 'refus');
  } finally {
    await wine.fermer();
    rmSync(dossier, { recursive: true, force: true, maxRetries: 10 });
  }
});
