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

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F (€, ’, œ, …). Decoded
// here rather than by TextDecoder, which some engines read as Latin-1 under that name.
const CP1252 = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

function windows1252(o) {
  const morceaux = [];
  for (let debut = 0; debut < o.length; debut += 8192) {
    const codes = Array.from(o.subarray(debut, debut + 8192), (b) => (b >= 0x80 && b < 0xa0 ? CP1252[b - 0x80] : b));
    morceaux.push(String.fromCharCode(...codes));
  }
  return morceaux.join('');
}

// A file's text from its bytes, the way spreadsheets really save them: a byte
// order mark says UTF-8 or UTF-16 ("Texte Unicode"); without one, text that is
// valid UTF-8 is UTF-8, and anything else is taken for Windows-1252, what Excel
// writes on a French Windows. Each decoder drops its own byte order mark.
export function decoderTexte(octets) {
  const o = octets instanceof Uint8Array ? octets : new Uint8Array(octets);
  if (o[0] === 0xef && o[1] === 0xbb && o[2] === 0xbf) return new TextDecoder('utf-8').decode(o);
  if (o[0] === 0xff && o[1] === 0xfe) return new TextDecoder('utf-16le').decode(o);
  if (o[0] === 0xfe && o[1] === 0xff) return new TextDecoder('utf-16be').decode(o);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(o);
  } catch {
    return windows1252(o);
  }
}

// Resolves once a file is chosen (null when the choice becomes empty); a
// cancelled chooser never resolves, and the caller simply does nothing more.
// With `brut`, the file's bytes come as they are ({ nom, octets }), undecoded.
export function choisirFichier(accept, { brut = false } = {}) {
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
        resoudre(brut ? { nom: fichier.name, octets: new Uint8Array(octets) }
          : { nom: fichier.name, texte: decoderTexte(octets) });
      }, rejeter);
    });
    champ.click();
  });
}
