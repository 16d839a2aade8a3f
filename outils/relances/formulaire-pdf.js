// The quote form's PDF: read to fill the fields (chosen or dropped on the
// form), then kept with the quote when the form is saved. Nothing here saves:
// the form hands what it holds to the save command.
import { lirePdf } from './pdf.js';
import { avecPieces, TAILLE_MAX_PDF } from './pieces.js';
import { aUnPdf } from './actions.js';

const esc = (v) => Elv.esc(v);

export const MESSAGES_PDF = {
  scan: 'Ce PDF ne contient pas de texte lisible (document scanné ?) : saisissez le devis à la main.',
  protege: 'Ce PDF est protégé par un mot de passe : il ne peut pas être lu. Saisissez le devis à la main.',
  endommage: 'Ce fichier PDF est endommagé ou illisible : saisissez le devis à la main.',
  lecteur: "Le lecteur de PDF n'a pas pu être chargé : saisissez le devis à la main.",
  rien: 'Rien de reconnu dans ce PDF : saisissez le devis à la main.',
  trop: 'Ce PDF dépasse 20 Mo : il ne peut pas être gardé avec le devis.',
  pasUnPdf: "Ce fichier n'est pas un PDF.",
};
const MARQUE = 'lu dans le PDF';

// Said once per page: the browser has no folder to keep the file in.
let navigateurDit = false;

export const partiePdf = (d) => '<div class="pdf-devis">'
  + '<button type="button" class="bouton bouton-petit" data-action="lire-pdf">Lire le PDF du devis…</button>'
  + `<span class="pdf-nom" id="pdf-nom">${aUnPdf(d) ? esc(d.pdf.nom) : ''}</span>`
  + (aUnPdf(d) && avecPieces() ? `<button type="button" class="bouton-texte" data-action="ouvrir-pdf" data-id="${esc(d.id)}">Ouvrir</button>` : '')
  + `<button type="button" class="bouton-texte" data-action="retirer-pdf"${aUnPdf(d) ? '' : ' hidden'}>Retirer</button>`
  + '</div>';

function formatMontant(m) {
  return Number.isInteger(m) ? String(m) : m.toFixed(2).replace('.', ',');
}

// Marks a field filled from the PDF, until the user changes it or accepts it.
function marquer(champ) {
  const libelle = champ.closest('.champ');
  if (!libelle || libelle.querySelector('.marque-pdf')) return;
  libelle.classList.add('champ-lu-pdf');
  const marque = document.createElement('button');
  marque.type = 'button';
  marque.className = 'marque-pdf';
  marque.textContent = MARQUE;
  marque.title = 'Accepter';
  marque.setAttribute('aria-label', MARQUE + ' : accepter');
  libelle.querySelector('span').after(marque);
}

function demarquer(champ) {
  const libelle = champ.closest('.champ');
  if (!libelle) return;
  libelle.classList.remove('champ-lu-pdf');
  const marque = libelle.querySelector('.marque-pdf');
  if (marque) marque.remove();
}

// The open form's reader, for a file the desktop window hands over.
let ouvert = null;

// The Linux window takes drops itself (its engine gives the page no dropped
// file's content) and hands over the file with where it landed: read when it
// landed on the open form, like a file chosen with the button; nothing anywhere else.
// A browser and the Windows window give the page the drop itself (below).
async function fichierDepose({ nom, x, y, contenu, trop }) {
  const o = ouvert;
  const cible = o && o.form.isConnected ? document.elementFromPoint(x, y) : null;
  if (!cible || !o.form.contains(cible)) return;
  if (trop) {
    Elv.toast(MESSAGES_PDF.trop, 7000);
    return;
  }
  const reponse = await fetch('data:application/pdf;base64,' + contenu);
  o.lire({ nom: String(nom), octets: new Uint8Array(await reponse.arrayBuffer()) });
}
if (typeof window !== 'undefined') window.elvFichierDepose = fichierDepose;

// Wires the form; gives what the save takes: { nouveau: { nom, octets } | null, retire }.
export function brancherPdf(fenetre, d) {
  const form = fenetre.querySelector('form');
  const nom = fenetre.querySelector('#pdf-nom');
  const retirer = fenetre.querySelector('[data-action="retirer-pdf"]');
  const etat = { nouveau: null, retire: false };

  async function lire(fichier) {
    if (!fichier) return;
    const octets = fichier.octets;
    // "%PDF-" opens every PDF; anything else is no quote to read.
    if (!(octets.length >= 5 && String.fromCharCode(...octets.subarray(0, 5)) === '%PDF-')) {
      Elv.toast(MESSAGES_PDF.pasUnPdf);
      return;
    }
    form.setAttribute('aria-busy', 'true');
    const r = await lirePdf(octets);
    form.removeAttribute('aria-busy');
    if (!fenetre.isConnected) return;
    if (!r.ok && r.raison !== 'scan') {
      Elv.toast(MESSAGES_PDF[r.raison]);
      return;
    }
    // A scan is no text, but it is the quote all the same: kept with it.
    if (octets.length > TAILLE_MAX_PDF) Elv.toast(MESSAGES_PDF.trop, 7000);
    else {
      etat.nouveau = { nom: fichier.nom, octets };
      etat.retire = false;
      nom.textContent = fichier.nom;
      retirer.hidden = false;
      const ouvrir = fenetre.querySelector('[data-action="ouvrir-pdf"]');
      if (ouvrir) ouvrir.remove();
    }
    if (!r.ok) {
      Elv.toast(MESSAGES_PDF.scan, 7000);
      return;
    }
    const remplis = [];
    for (const [cle, valeur] of Object.entries(r.champs)) {
      const champ = form.elements.namedItem(cle);
      if (!champ) continue;
      champ.value = cle === 'montant' ? formatMontant(valeur) : valeur;
      marquer(champ);
      remplis.push(cle);
    }
    if (!remplis.length) Elv.toast(MESSAGES_PDF.rien);
    else if (octets.length <= TAILLE_MAX_PDF) {
      Elv.toast('Lu dans le PDF : vérifiez les champs marqués avant d\'enregistrer.'
        + (avecPieces() || navigateurDit ? '' : ' Le PDF n\'est pas gardé dans un navigateur : seule l\'application Tavolin le garde avec le devis.'), 7000);
      navigateurDit = true;
    }
  }

  fenetre.querySelector('[data-action="lire-pdf"]').addEventListener('click', async () => {
    lire(await Elv.choisirFichier('.pdf,application/pdf', { brut: true }));
  });
  retirer.addEventListener('click', () => {
    etat.nouveau = null;
    etat.retire = aUnPdf(d);
    nom.textContent = '';
    retirer.hidden = true;
    const ouvrir = fenetre.querySelector('[data-action="ouvrir-pdf"]');
    if (ouvrir) ouvrir.remove();
  });
  ouvert = { form, lire };
  // A changed field is the user's own; a click on its mark accepts what was read.
  form.addEventListener('input', (e) => demarquer(e.target));
  form.addEventListener('click', (e) => {
    const marque = e.target.closest('.marque-pdf');
    if (marque) demarquer(marque);
  });
  // Only a file dragged over the form is taken; the rest of the page takes none.
  const avecFichier = (e) => Array.from(e.dataTransfer?.types || []).includes('Files');
  const accueillir = (e) => {
    if (!avecFichier(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  };
  form.addEventListener('dragenter', accueillir);
  form.addEventListener('dragover', accueillir);
  form.addEventListener('drop', async (e) => {
    if (!avecFichier(e)) return;
    e.preventDefault();
    const fichier = e.dataTransfer.files[0];
    if (!fichier) return;
    lire({ nom: fichier.name, octets: new Uint8Array(await fichier.arrayBuffer()) });
  });
  return () => etat;
}
