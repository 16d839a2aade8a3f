// The large readers (PDF.js here) are not in the page: each
// is fetched from beside it (the host serves it from memory) the first time a
// file needs it, so that the page's start never pays for them.

// A function that gives the module at `chemin` (under the page), loaded once;
// `preparer` runs on it the first time. A failed load is tried again next time.
export function chargeur(chemin, preparer = (m) => m) {
  let chargement = null;
  return function charger() {
    if (!chargement) {
      const base = document.baseURI;
      // A variable address: the bundler leaves the import to the engine.
      const adresse = new URL(chemin, base).href;
      chargement = import(adresse).then((m) => preparer(m, base));
      chargement.catch(() => { chargement = null; });
    }
    return chargement;
  };
}
