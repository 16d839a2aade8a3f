// The File menu: each entry runs its command or opens its window.
import { exporterCSV, sauvegarder, restaurer, rechargerExemple, toutEffacer, avecCopies } from './commandes.js';
import { ouvrirFenetre, fermerFenetre, progresDans, BARRE, ouvrirCopies, ouvrirAide } from './fenetres.js';
import { ouvrirImport } from './fenetre-import.js';

const esc = (v) => Elv.esc(v);

const ENTREES = [
  ['importer', 'Importer des devis (CSV, depuis un tableur)'],
  ['exporter', 'Exporter les devis (CSV)'],
  ['sauver', 'Sauvegarde complète (fichier JSON)'],
  ['restaurer', 'Restaurer une sauvegarde (JSON)'],
  ['automatiques', 'Sauvegardes automatiques…'],
  ['exemple', "Recharger l'exemple (données fictives)"],
  ['effacer', 'Tout effacer'],
  ['aide', 'Aide'],
];

export function ouvrirMenu() {
  const corps = '<div class="menu-liste">'
    // The dated copies exist only where the host keeps the record on disk.
    + ENTREES.filter(([cle]) => cle !== 'automatiques' || avecCopies()).map(([cle, libelle]) => `<button type="button" class="bouton" data-m="${cle}">${esc(libelle)}</button>`).join('')
    + '</div>' + BARRE;
  ouvrirFenetre('Fichier', corps, (fenetre) => {
    // Closes only the menu: another window may have taken its place meanwhile.
    const fermerMenu = () => { if (fenetre.isConnected) fermerFenetre(); };
    const faire = {
      importer: ouvrirImport,
      exporter: () => { exporterCSV(); fermerMenu(); },
      sauver: () => { sauvegarder(); fermerMenu(); },
      restaurer: async () => {
        if ((await restaurer(progresDans(fenetre, 'Restauration en cours'))) !== null) fermerMenu();
      },
      automatiques: ouvrirCopies,
      exemple: () => { rechargerExemple(); fermerMenu(); },
      effacer: () => { toutEffacer(); fermerMenu(); },
      aide: ouvrirAide,
    };
    fenetre.addEventListener('click', (e) => {
      const b = e.target.closest('[data-m]');
      const cle = b && b.getAttribute('data-m');
      if (cle && Object.hasOwn(faire, cle)) faire[cle]();
    });
  });
}
