// Records kept in the page origin's local storage, as compact JSON under
// "elvarin." + the caller's name. Demo mode neither reads nor writes.
const PREFIXE = 'elvarin.';
export const MESSAGE_STOCK_PLEIN = 'Enregistrement impossible : vos dernières modifications ne sont pas '
  + 'sauvegardées. Exportez une sauvegarde (Fichier).';

export function creerStock(film, toast) {
  return {
    // The storage key of a record, for a caller that watches the storage itself.
    cle: (nom) => PREFIXE + nom,
    MESSAGE_PLEIN: MESSAGE_STOCK_PLEIN,
    lire(cle, defaut) {
      if (film) return defaut;
      try {
        const t = localStorage.getItem(PREFIXE + cle);
        return t === null ? defaut : JSON.parse(t);
      } catch {
        return defaut;
      }
    },
    // `muet`: the caller tells the user itself (it may have another store).
    // `texte`: the value already made into JSON by a caller that needs that
    // text elsewhere too, so that a large record is serialized once.
    ecrire(cle, valeur, { muet = false, texte = null } = {}) {
      if (film) return true;
      try {
        localStorage.setItem(PREFIXE + cle, texte ?? JSON.stringify(valeur));
        return true;
      } catch {
        // Full or refused: the caller keeps its state in memory, the user is told.
        if (!muet) toast(MESSAGE_STOCK_PLEIN);
        return false;
      }
    },
    effacer(cle) {
      if (film) return;
      try {
        localStorage.removeItem(PREFIXE + cle);
      } catch {
        // Nothing to do: the record simply stays.
      }
    },
  };
}
