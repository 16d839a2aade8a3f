// Reads back what a PE32+ executable says of itself: its header, the DLLs it
// imports and its resources, without any Windows tool.
import { readFileSync } from 'node:fs';

export const RT_ICON = 3;
export const RT_VERSION = 16;
export const RT_GROUP_ICON = 14;
export const RT_MANIFEST = 24;

export function lirePE(chemin) {
  const b = readFileSync(chemin);
  if (b.toString('latin1', 0, 2) !== 'MZ') throw new Error('pas un exécutable MZ');
  const pe = b.readUInt32LE(0x3c);
  if (b.toString('latin1', pe, pe + 4) !== 'PE\0\0') throw new Error('signature PE absente');
  const coff = pe + 4;
  const nbSections = b.readUInt16LE(coff + 2);
  const tailleOptionnel = b.readUInt16LE(coff + 16);
  const opt = coff + 20;
  const magique = b.readUInt16LE(opt);
  const sousSysteme = b.readUInt16LE(opt + 68);
  const repertoire = (i) => ({ rva: b.readUInt32LE(opt + 112 + 8 * i), taille: b.readUInt32LE(opt + 116 + 8 * i) });
  const sections = [];
  for (let i = 0; i < nbSections; i++) {
    const s = opt + tailleOptionnel + 40 * i;
    sections.push({
      nom: b.toString('latin1', s, s + 8).replace(/\0+$/, ''),
      rva: b.readUInt32LE(s + 12),
      tailleVirtuelle: b.readUInt32LE(s + 8),
      brut: b.readUInt32LE(s + 20),
      tailleBrute: b.readUInt32LE(s + 16),
    });
  }
  const position = (rva) => {
    const s = sections.find((x) => rva >= x.rva && rva < x.rva + Math.max(x.tailleVirtuelle, x.tailleBrute));
    if (!s) throw new Error(`adresse ${rva} hors des sections`);
    return rva - s.rva + s.brut;
  };
  const chaine = (o) => b.toString('latin1', o, b.indexOf(0, o));

  const imports = [];
  const imp = repertoire(1);
  if (imp.rva) {
    for (let o = position(imp.rva); b.readUInt32LE(o + 12) !== 0; o += 20) imports.push(chaine(position(b.readUInt32LE(o + 12))));
  }

  // Resources: type -> id -> language -> bytes (named entries are kept by name).
  const ressources = new Map();
  const res = repertoire(2);
  if (res.rva) {
    const base = position(res.rva);
    const entrees = (o) => {
      const n = b.readUInt16LE(o + 12) + b.readUInt16LE(o + 14);
      return Array.from({ length: n }, (_, i) => {
        const nom = b.readUInt32LE(o + 16 + 8 * i);
        const cible = b.readUInt32LE(o + 20 + 8 * i);
        let cle = nom & 0xffff;
        if (nom & 0x80000000) {
          const p = base + (nom & 0x7fffffff);
          cle = b.toString('utf16le', p + 2, p + 2 + 2 * b.readUInt16LE(p));
        }
        return { cle, sousDossier: (cible & 0x80000000) !== 0, decalage: cible & 0x7fffffff };
      });
    };
    for (const type of entrees(base)) {
      const parId = new Map();
      for (const id of entrees(base + type.decalage)) {
        const parLangue = new Map();
        for (const langue of entrees(base + id.decalage)) {
          const d = base + langue.decalage;
          const debut = position(b.readUInt32LE(d));
          parLangue.set(langue.cle, b.subarray(debut, debut + b.readUInt32LE(d + 4)));
        }
        parId.set(id.cle, parLangue);
      }
      ressources.set(type.cle, parId);
    }
  }
  return { magique, sousSysteme, imports, ressources };
}

// An icon group: the images it lists, in order.
export function lireGroupeIcones(octets) {
  const n = octets.readUInt16LE(4);
  return Array.from({ length: n }, (_, i) => {
    const e = 6 + 14 * i;
    return {
      largeur: octets[e] || 256,
      hauteur: octets[e + 1] || 256,
      bits: octets.readUInt16LE(e + 6),
      taille: octets.readUInt32LE(e + 8),
      id: octets.readUInt16LE(e + 12),
    };
  });
}

// A PNG's own header: size, bit depth and colour type.
export function lirePNG(octets) {
  if (octets.readUInt32BE(0) !== 0x89504e47 || octets.toString('latin1', 12, 16) !== 'IHDR') return null;
  return { largeur: octets.readUInt32BE(16), hauteur: octets.readUInt32BE(20), profondeur: octets[24], couleur: octets[25] };
}

// A version block as a tree of {cle, valeur, enfants}; texts are decoded.
export function lireVersion(octets) {
  const aligner = (o) => (o + 3) & ~3;
  const noeud = (o) => {
    const longueur = octets.readUInt16LE(o);
    const tailleValeur = octets.readUInt16LE(o + 2);
    const texte = octets.readUInt16LE(o + 4) === 1;
    let p = o + 6;
    let cle = '';
    for (; octets.readUInt16LE(p) !== 0; p += 2) cle += String.fromCharCode(octets.readUInt16LE(p));
    p = aligner(p + 2);
    const octetsValeur = texte ? tailleValeur * 2 : tailleValeur;
    const brute = octets.subarray(p, p + octetsValeur);
    const valeur = texte ? brute.toString('utf16le').replace(/\0+$/, '') : brute;
    const enfants = [];
    for (let e = aligner(p + octetsValeur); e < o + longueur; ) {
      const enfant = noeud(e);
      enfants.push(enfant.n);
      e = aligner(e + enfant.longueur);
    }
    return { n: { cle, valeur, enfants }, longueur };
  };
  return noeud(0).n;
}
