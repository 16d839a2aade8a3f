// The engine choice shared by the maker's tools. The published edition
// replaces all three members with its local-only versions; these are the
// kit's own fallbacks, which never call a server either.
export const ETAT_HORS_LIGNE = Object.freeze({ agent: false, telephonie: false, hors_ligne: true });

export function creerMoteur(stock) {
  return {
    moteur: {
      valeur: () => (stock.lire('moteur', 'local') === 'agent' ? 'agent' : 'local'),
      installer() {},
    },
    etatServeur: async () => ({ ...ETAT_HORS_LIGNE }),
    agent: async () => {
      throw new Error('agent injoignable');
    },
  };
}
