// Quote PDFs as quoting programs make them, made here by LibreOffice (headless
// Writer) from small documents written by the test: three layouts with text,
// and one made of a picture only, like a scan. One LibreOffice run for all,
// with a profile of its own so that runs side by side do not share one.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const page = (corps) => `<!doctype html><html lang="fr"><head><meta charset="utf-8">
<style>body { font-family: 'DejaVu Sans', sans-serif; font-size: 11pt; } td { vertical-align: top; }</style>
</head><body>${corps}</body></html>`;

// What each layout must give the form.
export const DEVIS_PDF = {
  droite: {
    html: page(`<table width="100%"><tr>
<td width="55%">Plomberie Durand SARL<br>12 rue des Lilas, 69003 Lyon<br>Tél. 04 78 12 34 56<br>contact@durand-plomberie.fr</td>
<td>Mme Claire Martin<br>8 avenue Foch<br>69006 Lyon<br>claire.martin@example.com<br>Tél : 06 12 34 56 78</td></tr></table>
<p><br></p><p>Devis n° D-2026-050</p><p>Lyon, le 3 mars 2026</p>
<p>Objet : Remplacement du chauffe-eau</p>
<table width="100%" border="1"><tr><td>Chauffe-eau 200 L</td><td align="right">1 450,00 €</td></tr>
<tr><td>Main-d'œuvre</td><td align="right">550,00 €</td></tr></table>
<p>Total HT : 2 000,00 €</p><p>TVA 20 % : 400,00 €</p><p>Total TTC : 2 400,00 €</p>
<p>Devis valable jusqu'au 3 avril 2026.</p>`),
    champs: {
      numero: 'D-2026-050', client: 'Mme Claire Martin', objet: 'Remplacement du chauffe-eau', montant: '2400',
      dateEnvoi: '2026-03-03', email: 'claire.martin@example.com', tel: '06 12 34 56 78',
    },
  },
  gauche: {
    html: page(`<table width="100%"><tr><td width="55%">Client :<br>M. Paul Bernard<br>3 place du Marché<br>33000 Bordeaux<br>paul.bernard@example.org</td>
<td>Menuiserie Dizor<br>dizor@example.fr<br>05 56 00 11 22</td></tr></table>
<p><br></p><p>N° de devis : 2026-017</p><p>Date : 12/02/2026</p>
<p>Objet : Placards sur mesure</p>
<p>Total HT : 3 180,50 €</p><p>TVA non applicable, article 293 B du CGI.</p>`),
    champs: {
      numero: '2026-017', client: 'M. Paul Bernard', objet: 'Placards sur mesure', montant: '3180,50',
      dateEnvoi: '2026-02-12', email: 'paul.bernard@example.org',
    },
  },
  tableau: {
    html: page(`<p>Atelier Mercier · 2 rue Haute · 01 23 45 67 89</p>
<table width="100%"><tr><td width="55%"></td><td>SCI Les Tilleuls<br>4 rue Neuve<br>69100 Villeurbanne<br>06 98 76 54 32</td></tr></table>
<p>Référence : DV-88</p><p>Émis le 1er octobre 2026</p>
<table width="100%" border="1">
<tr><td>Désignation</td><td>Quantité</td><td>Montant</td></tr>
<tr><td>Escalier chêne</td><td>1</td><td>1 000,00</td></tr>
<tr><td>Pose</td><td>1</td><td>250,00</td></tr>
<tr><td></td><td>Total HT</td><td>1 250,00</td></tr>
<tr><td></td><td>TVA (20 %)</td><td>250,00</td></tr>
<tr><td></td><td>Total TTC</td><td>1 500,00</td></tr></table>`),
    champs: {
      numero: 'DV-88', client: 'SCI Les Tilleuls', montant: '1500', dateEnvoi: '2026-10-01', tel: '06 98 76 54 32',
    },
  },
  scan: { html: page('<p><img src="scan.png" width="500" height="300"></p>'), champs: {} },
};

// Makes every PDF into a new folder; gives it and a remover.
export function fabriquerPdfs() {
  const dossier = mkdtempSync(join(tmpdir(), 'tavolin-pdf-'));
  execFileSync('convert', ['-size', '1000x600', 'xc:white', '-fill', 'black', '-pointsize', '40',
    '-draw', "text 60,120 'DEVIS N° 2026-099'", '-draw', "text 60,220 'Total TTC : 1 800,00'",
    '-noise', '2', join(dossier, 'scan.png')]);
  const sources = Object.entries(DEVIS_PDF).map(([nom, { html }]) => {
    const chemin = join(dossier, nom + '.html');
    writeFileSync(chemin, html);
    return chemin;
  });
  execFileSync('soffice', [`-env:UserInstallation=file://${join(dossier, 'profil')}`, '--headless',
    '--convert-to', 'pdf:writer_pdf_Export', '--outdir', dossier, ...sources],
  { stdio: 'ignore', timeout: 600_000 });
  return { dossier, chemin: (nom) => join(dossier, nom + '.pdf'), supprimer: () => rmSync(dossier, { recursive: true, force: true, maxRetries: 10 }) };
}
