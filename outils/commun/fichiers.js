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

// UTF-16 saved without a byte order mark: French text is mostly ASCII, so one
// byte of each pair is zero (the second in little-endian order) and the other
// hardly ever is. UTF-8 and Windows-1252 text has no zero byte at all.
function utf16SansMarque(o) {
  if (o.length < 2 || o.length % 2) return '';
  let zerosPairs = 0;
  let zerosImpairs = 0;
  for (let i = 0; i < o.length; i += 2) {
    if (o[i] === 0) zerosPairs++;
    if (o[i + 1] === 0) zerosImpairs++;
  }
  const n = o.length / 2;
  if (zerosImpairs >= 0.9 * n && zerosPairs <= 0.1 * n) return 'utf-16le';
  if (zerosPairs >= 0.9 * n && zerosImpairs <= 0.1 * n) return 'utf-16be';
  return '';
}

// A letter outside those of Western European text: Latin, its supplements and
// extensions (IPA letters such as "ɖ" are not among them).
const LETTRE = /\p{L}/u;
function etrangere(c) {
  if (!c || !LETTRE.test(c)) return false;
  const p = c.codePointAt(0);
  return !(p <= 0x24f || (p >= 0x1e00 && p <= 0x1eff));
}
// Bytes that Windows-1252 leaves undefined.
const HORS_1252 = [0x81, 0x8d, 0x8f, 0x90, 0x9d];

// Windows-1252 bytes can happen to form valid UTF-8: "CAFÉ–BAR" (C9 96) reads
// "CAFɖBAR". Read so, the text holds letters of another script each standing
// alone; real Greek or Cyrillic comes in words of two letters or more.
// Windows-1252 is taken then, when it defines every byte.
function plutot1252(utf8, o) {
  const car = [...utf8];
  let seules = 0;
  for (let i = 0; i < car.length; i++) {
    if (!etrangere(car[i])) continue;
    if (etrangere(car[i - 1]) || etrangere(car[i + 1])) return false;
    seules++;
  }
  return seules > 0 && !o.some((b) => HORS_1252.includes(b));
}

// A file's text from its bytes, the way spreadsheets really save them: a byte
// order mark says UTF-8 or UTF-16 ("Texte Unicode"), and so do the zero bytes
// of UTF-16 without one; otherwise text that is valid UTF-8 is UTF-8, unless it
// reads as Windows-1252 above, and anything else is taken for Windows-1252,
// what Excel writes on a French Windows. Each decoder drops its own byte order mark.
export function decoderTexte(octets) {
  const o = octets instanceof Uint8Array ? octets : new Uint8Array(octets);
  if (o[0] === 0xef && o[1] === 0xbb && o[2] === 0xbf) return new TextDecoder('utf-8').decode(o);
  if (o[0] === 0xff && o[1] === 0xfe) return new TextDecoder('utf-16le').decode(o);
  if (o[0] === 0xfe && o[1] === 0xff) return new TextDecoder('utf-16be').decode(o);
  const seize = utf16SansMarque(o);
  if (seize) return new TextDecoder(seize).decode(o);
  let utf8;
  try {
    utf8 = new TextDecoder('utf-8', { fatal: true }).decode(o);
  } catch {
    return windows1252(o);
  }
  return plutot1252(utf8, o) ? windows1252(o) : utf8;
}

// Resolves once a file is chosen (null when the choice becomes empty); a
// cancelled chooser never resolves, and the caller simply does nothing more.
// With `brut`, the file's bytes come as they are ({ nom, taille, octets }), undecoded.
// The field stays in the document while its chooser is open: WebKitGTK never
// tells a field that is nowhere (or already collected) what was chosen.
let champOuvert = null;
export function choisirFichier(accept, { brut = false } = {}) {
  champOuvert?.remove();
  return new Promise((resoudre, rejeter) => {
    const champ = document.createElement('input');
    champ.type = 'file';
    champ.hidden = true;
    if (accept) champ.accept = accept;
    const retirer = () => {
      champ.remove();
      if (champOuvert === champ) champOuvert = null;
    };
    champ.addEventListener('cancel', retirer);
    champ.addEventListener('change', () => {
      retirer();
      const fichier = champ.files && champ.files[0];
      if (!fichier) {
        resoudre(null);
        return;
      }
      fichier.arrayBuffer().then((octets) => {
        resoudre(brut ? { nom: fichier.name, taille: fichier.size, octets: new Uint8Array(octets) }
          : { nom: fichier.name, texte: decoderTexte(octets) });
      }, rejeter);
    });
    champOuvert = champ;
    document.body.append(champ);
    champ.click();
  });
}
