// Stands in for the screen's modules in Node: records what the tool asked it to draw or open.
const noter = (nom) => (...args) => globalThis.__ecran.push([nom, ...args]);

export const STATUTS = {};
export const FILTRES = [];
export const rendre = noter('rendre');
export const rendreBandeau = noter('rendreBandeau');
export const rendreTotal = noter('rendreTotal');
export const rendreBoucle = noter('rendreBoucle');
export const rendreJournal = noter('rendreJournal');
export const rendreValider = noter('rendreValider');
export const rendreDevis = noter('rendreDevis');
export const animerTotal = noter('animerTotal');
export const ajusterHauteur = noter('ajusterHauteur');
export const texteMessage = noter('texteMessage');
export const ouvrirFenetre = noter('ouvrirFenetre');
export const fermerFenetre = noter('fermerFenetre');
export const ouvrirDevis = noter('ouvrirDevis');
export const ouvrirMenu = noter('ouvrirMenu');
export const ouvrirImport = noter('ouvrirImport');
export const ouvrirReglages = noter('ouvrirReglages');
export const brancherSaisie = noter('brancherSaisie');
export const installerFilm = noter('installerFilm');
