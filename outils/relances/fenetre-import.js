// The import window: a file chosen or a text pasted, read, shown as the tool
// reads it with each column's field (which the user may change), then
// imported with the counts the button announces.
import { etat } from './etat.js';
import { lireImport, importerLecture } from './commandes.js';
import { NOMS_CHAMP, IGNOREE } from './colonnes.js';
import { APERCU_LIGNES } from './fichiers.js';
import { lireFichierImport, EXTENSIONS_IMPORT } from './lecture-import.js';
import { ouvrirFenetre, fermerFenetre, progresDans, champ, BARRE } from './fenetres.js';

const esc = (v) => Elv.esc(v);
const typo = (t) => Elv.typo(t);

// Typing waits this long before the preview is read again.
const ATTENTE_FRAPPE_MS = 300;

const AIDE = 'Choisissez le fichier de votre tableur ou de votre logiciel de devis (.xlsx, .xls, .ods, .csv, .txt, '
  + '.tsv), ou collez ses lignes. Colonnes reconnues : ';
const gras = (noms) => noms.map((n) => `<b>${n}</b>`).join(', ');

const taille = (octets) => (octets < 1024 * 1024
  ? Elv.nombre(Math.max(1, Math.round(octets / 1024))) + ' Ko'
  : Elv.nombre(Math.round(octets / 104857.6) / 10) + ' Mo');

// A cell as the field it goes to reads it: the day and the amount the import will take.
function lu(champ, v) {
  if (champ === 'dateEnvoi' || champ === 'reponse') {
    const j = Elv.lireDate(v);
    return j ? Elv.dateNum(j) : v;
  }
  if (champ === 'montant') {
    const m = Elv.lireMontant(v);
    return m.ok ? Elv.euros(m.montant) : v;
  }
  return v;
}

const OPTIONS = [...Object.entries(NOMS_CHAMP), ['', IGNOREE]];

function choixColonne(i, entete, champActuel) {
  const options = OPTIONS.map(([c, nom]) => `<option value="${c}"${c === champActuel ? ' selected' : ''}>${esc(nom)}</option>`);
  return `<select class="choix-colonne" data-colonne="${i}" aria-label="${esc('Colonne « ' + (entete || i + 1) + ' »')}">`
    + `${options.join('')}</select>`;
}

// "Importer : 3 ajoutés, 1 mis à jour, 2 refusés".
function libelleImport({ ajoutes, misAJour, refuses }) {
  const parts = [];
  if (ajoutes) parts.push(ajoutes + ' ' + Elv.pluriel(ajoutes, 'ajouté', 'ajoutés'));
  if (misAJour) parts.push(misAJour + ' mis à jour');
  if (refuses) parts.push(refuses + ' ' + Elv.pluriel(refuses, 'refusé', 'refusés'));
  return parts.length ? typo('Importer : ' + parts.join(', ')) : 'Importer';
}

function apercuDe(lecture) {
  if (lecture.refus) return `<p class="apercu-refus" role="alert">${esc(typo(lecture.refus))}</p>`;
  const { entetes, champs, apercu, ignorees, brouillons } = lecture;
  if (!entetes.length) return '';
  const tete = entetes.map((h, i) => `<th scope="col"><span class="entete-import">${esc(h)}</span>`
    + `${choixColonne(i, h, champs[i])}</th>`).join('');
  const corps = apercu.map((r) => `<tr><th scope="row">${r.rang}</th>`
    + entetes.map((_, i) => {
      const v = r.cellules[i] ?? '';
      return `<td${champs[i] ? '' : ' class="colonne-ignoree"'}>${esc(champs[i] ? lu(champs[i], v) : v)}</td>`;
    }).join('') + '</tr>').join('');
  const ignorees_ = entetes.filter((h, i) => !champs[i] && String(h).trim());
  const notes = [];
  if (ignorees_.length) {
    notes.push(Elv.pluriel(ignorees_.length, 'Colonne ignorée : ', 'Colonnes ignorées : ') + ignorees_.map((h) => '« ' + h + ' »').join(', ')
      + '. Choisissez son champ au-dessus si elle compte.');
  }
  if (ignorees) notes.push(ignorees + ' ' + Elv.pluriel(ignorees, 'ligne passée', 'lignes passées') + ' (vide, total ou en-tête répété).');
  if (brouillons) notes.push(brouillons + ' ' + Elv.pluriel(brouillons, 'brouillon non importé', 'brouillons non importés') + '.');
  if (lecture.erreurs.length) notes.push('Refusé : ' + lecture.erreurs.slice(0, 3).join(' ; ') + (lecture.erreurs.length > 3 ? '…' : '') + '.');
  return '<div class="apercu-import" tabindex="0" role="region" aria-label="Aperçu de l\'import">'
    + `<table><thead><tr><th scope="col">Ligne</th>${tete}</tr></thead><tbody>${corps}</tbody></table></div>`
    + (lecture.apercu.length >= APERCU_LIGNES ? '<p class="note-import">Premières lignes seulement.</p>' : '')
    + notes.map((n) => `<p class="note-import">${esc(typo(n))}</p>`).join('');
}

export function ouvrirImport() {
  const corps = '<div class="formulaire">'
    + `<p class="discret">${AIDE}${gras(['client', 'objet', 'montant', "date d'envoi"])}, et si possible `
    + `${gras(['numéro', 'e-mail', 'téléphone', 'statut'])}. Un devis déjà là (même numéro, même client) est mis à jour.</p>`
    + '<pre class="exemple-csv" tabindex="0">numero;client;objet;montant;date_envoi;email;telephone\n'
    + 'D-2026-050;Mme Martin;Pose cuisine;4 200,00;02/10/2026;mme.martin@example.com;</pre>'
    + champ('Coller le contenu du fichier', '<textarea id="csv-texte" placeholder="Collez ici, ou choisissez un fichier"></textarea>')
    + '<p class="fichier-import" id="csv-nom" hidden></p>'
    + '<label class="champ" id="csv-feuilles" hidden><span>Feuille</span><select id="csv-feuille"></select></label>'
    + '<div id="csv-apercu" aria-live="polite"></div>'
    + (etat.exemple ? '<p class="discret">Les devis d\'exemple seront retirés.</p>' : '')
    + BARRE
    + '<div class="actions"><button type="button" class="bouton" id="csv-fichier">Choisir un fichier…</button>'
    + '<button type="button" class="bouton bouton-plein" id="csv-go">Importer</button></div></div>';
  ouvrirFenetre('Importer des devis', corps, brancherImport);
}

function brancherImport(fenetre) {
  const texte = fenetre.querySelector('#csv-texte');
  const nom = fenetre.querySelector('#csv-nom');
  const feuilles = fenetre.querySelector('#csv-feuilles');
  const feuille = fenetre.querySelector('#csv-feuille');
  const zoneApercu = fenetre.querySelector('#csv-apercu');
  const go = fenetre.querySelector('#csv-go');
  const progresLecture = progresDans(fenetre, 'Lecture en cours');
  const progresImport = progresDans(fenetre, 'Import en cours');

  // What is read: the chosen file's rows (never put in the text box, which
  // a large file would freeze), else the pasted text; the columns the user set.
  let fichier = null;
  let champs = null;
  // Each change makes a new version; a reading started for an older one is dropped.
  let version = 0;
  let lecture = null;
  let attente = 0;
  let chargement = null;

  const table = () => {
    if (!fichier) return { texte: texte.value };
    return fichier.refus ? { refus: fichier.refus } : fichier.feuilles[fichier.feuille];
  };

  function lire(progres = progresLecture) {
    clearTimeout(attente);
    const v = version;
    if (lecture && lecture.version === v) return lecture.promesse;
    const promesse = lireImport(table(), champs, progres);
    lecture = { version: v, promesse };
    promesse.then((r) => {
      if (lecture.version !== version || !fenetre.isConnected) return;
      fenetre.querySelector('.progres').hidden = true;
      zoneApercu.innerHTML = apercuDe(r);
      go.textContent = libelleImport(r.compte);
    });
    return promesse;
  }

  function changer({ aussitot = false, garderChamps = false } = {}) {
    version++;
    if (!garderChamps) champs = null;
    clearTimeout(attente);
    if (aussitot) lire();
    else attente = setTimeout(() => lire(), ATTENTE_FRAPPE_MS);
  }

  texte.addEventListener('input', () => {
    // Typing leaves a file behind, even one still being read.
    chargement = null;
    if (fichier || !nom.hidden) {
      fichier = null;
      nom.hidden = true;
      feuilles.hidden = true;
    }
    if (!texte.value.trim()) {
      version++;
      zoneApercu.innerHTML = '';
      go.textContent = 'Importer';
      return;
    }
    changer();
  });

  fenetre.querySelector('#csv-fichier').addEventListener('click', async () => {
    const choisi = await Elv.choisirFichier(EXTENSIONS_IMPORT, { brut: true });
    if (!choisi || !fenetre.isConnected) return;
    texte.value = '';
    nom.hidden = false;
    nom.textContent = choisi.nom + ' · ' + taille(choisi.taille ?? choisi.octets.length) + ' · lecture…';
    const v = ++version;
    // The file's name shows before a long read starts; an import asked
    // meanwhile waits for the file.
    chargement = new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))).then(() => lireFichierImport(choisi));
    const lu_ = await chargement;
    chargement = null;
    if (v !== version || !fenetre.isConnected) return;
    fichier = lu_;
    nom.textContent = choisi.nom + ' · ' + taille(choisi.taille ?? choisi.octets.length);
    const plusieurs = !lu_.refus && lu_.feuilles.length > 1;
    feuilles.hidden = !plusieurs;
    feuille.innerHTML = plusieurs
      ? lu_.feuilles.map((f, i) => `<option value="${i}"${i === lu_.feuille ? ' selected' : ''}>${esc(f.nom)}</option>`).join('') : '';
    changer({ aussitot: true });
  });

  feuille.addEventListener('change', () => {
    fichier.feuille = Number(feuille.value);
    changer({ aussitot: true });
  });

  zoneApercu.addEventListener('change', (e) => {
    const choix = e.target.closest('[data-colonne]');
    if (!choix || !lecture) return;
    lecture.promesse.then((r) => {
      champs = r.champs.slice();
      champs[Number(choix.getAttribute('data-colonne'))] = choix.value;
      changer({ aussitot: true, garderChamps: true });
    });
  });

  // One import at a time: the button waits while a long one runs. A click
  // before the preview is there reads first, then imports what it read. Rows
  // read always come in, so the window goes first: the page, no longer inert,
  // is then restyled once with the new rows rather than once more for the focus.
  go.addEventListener('click', async () => {
    if (go.disabled) return;
    go.disabled = true;
    if (chargement) await chargement.catch(() => {});
    const lecture = await lire(progresImport);
    if (!lecture.refus && lecture.lus.length && fenetre.isConnected) fermerFenetre();
    importerLecture(lecture);
    go.disabled = false;
    fenetre.querySelector('.progres').hidden = true;
  });
}
