// Downloads and file choice.
const TYPE_TEXTE = 'text/plain;charset=utf-8';
const DELAI_LIBERATION = 2000;

export function creerTelecharger(film) {
  return function telecharger(nom, contenu, type = TYPE_TEXTE) {
    if (film) return;
    const genre = type || TYPE_TEXTE;
    // Spreadsheets read a CSV as UTF-8 only when it starts with the byte order mark.
    const corps = (genre.includes('csv') ? '\ufeff' : '') + (contenu ?? '');
    const adresse = URL.createObjectURL(new Blob([corps], { type: genre }));
    const a = document.createElement('a');
    a.href = adresse;
    a.download = nom;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(adresse), DELAI_LIBERATION);
  };
}

// Resolves once a file is chosen (null when the choice becomes empty); a
// cancelled chooser never resolves, and the caller simply does nothing more.
export function choisirFichier(accept) {
  return new Promise((resoudre, rejeter) => {
    const champ = document.createElement('input');
    champ.type = 'file';
    if (accept) champ.accept = accept;
    champ.addEventListener('change', () => {
      const fichier = champ.files && champ.files[0];
      if (!fichier) {
        resoudre(null);
        return;
      }
      fichier.arrayBuffer().then((octets) => {
        // The decoder drops a leading byte order mark and turns bad bytes into U+FFFD.
        resoudre({ nom: fichier.name, texte: new TextDecoder('utf-8').decode(octets) });
      }, rejeter);
    });
    champ.click();
  });
}
