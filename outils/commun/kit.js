// The page kit: `creerKit` builds the page-wide object `Elv` from the pure
// pieces and the effects on the browser. The page publishes it (kit-page.js);
// the Node tests build the same object with their own effects in memory.
import {
  NBSP, esc, typo, normaliser, hachage, id, copie, pluriel, majuscule,
} from './texte.js';
import { euros, nombre, arrondi, lireNombre, lireMontant } from './nombres.js';
import {
  JOURS, MOIS, DATE_FILM, iso, versDate, ajouterJours, ecartJours, jourSemaine, dateLongue,
  dateMoyenne, dateCourte, dateNum, jourMois, aujourdhui, maintenant, heure, minutes, hm, lireDate, horodatage,
} from './dates.js';
import { telChiffres, telInter, telAffiche, telValide } from './telephone.js';
import { liens, creerOuvrirLien, copier } from './liens.js';
import { creerStock } from './stock.js';
import { creerTelecharger, choisirFichier, decoderTexte } from './fichiers.js';
import { csv, colonne } from './csv.js';
import { creerToast } from './toast.js';
import { COCHE_SVG } from './coche.js';
import { creerMoteur } from './moteur.js';
import { creerFilm } from './film.js';

// `effets` replaces members that reach outside (toast, stock, ouvrirLien,
// telecharger, choisirFichier, the clock...); a given toast also serves the stock.
export function creerKit({ FILM = false, params = new URLSearchParams(), ...effets } = {}) {
  const toast = effets.toast || creerToast(FILM);
  const stock = effets.stock || creerStock(FILM, toast);
  const { moteur, etatServeur, agent } = creerMoteur(stock);
  return {
    FILM,
    NBSP,
    params,
    esc,
    typo,
    normaliser,
    hachage,
    id,
    copie,
    pluriel,
    majuscule,
    euros,
    nombre,
    arrondi,
    lireNombre,
    lireMontant,
    JOURS,
    MOIS,
    iso,
    versDate,
    ajouterJours,
    ecartJours,
    jourSemaine,
    dateLongue,
    dateMoyenne,
    dateCourte,
    dateNum,
    jourMois,
    DATE_FILM,
    aujourdhui: () => aujourdhui(FILM),
    maintenant: () => maintenant(FILM),
    heure,
    minutes,
    hm,
    lireDate,
    telChiffres,
    telInter,
    telAffiche,
    telValide,
    liens,
    ouvrirLien: creerOuvrirLien(FILM),
    copier,
    stock,
    telecharger: creerTelecharger(FILM),
    choisirFichier,
    decoderTexte,
    horodatage,
    csv,
    colonne,
    toast,
    COCHE_SVG,
    etatServeur,
    moteur,
    agent,
    film: creerFilm(FILM),
    ...effets,
  };
}
