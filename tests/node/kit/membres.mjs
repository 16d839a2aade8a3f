// Every member of the page-wide object `Elv`, in the page and in Node alike.
export const MEMBRES = [
  'FILM', 'NBSP', 'params', 'esc', 'typo', 'normaliser', 'hachage', 'id', 'copie', 'pluriel', 'euros',
  'nombre', 'arrondi', 'lireNombre', 'lireMontant', 'JOURS', 'MOIS', 'iso', 'versDate', 'ajouterJours', 'ecartJours',
  'jourSemaine', 'dateLongue', 'dateCourte', 'dateNum', 'jourMois', 'dateMoyenne', 'majuscule', 'DATE_FILM',
  'aujourdhui', 'maintenant', 'heure', 'minutes', 'hm', 'lireDate', 'telChiffres', 'telInter',
  'telAffiche', 'telValide', 'liens', 'ouvrirLien', 'copier', 'stock', 'telecharger', 'choisirFichier', 'decoderTexte',
  'horodatage', 'csv', 'colonne', 'toast', 'COCHE_SVG', 'etatServeur', 'moteur', 'agent', 'film',
];
