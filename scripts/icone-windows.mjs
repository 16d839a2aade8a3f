// Packs PNG images into one .ico file, in the order given, each kept as PNG
// (windres turns the file into an icon group whose images keep that order).
// Usage: node scripts/icone-windows.mjs SORTIE.ico IMAGE.png...
import { readFileSync, writeFileSync } from 'node:fs';

const [sortie, ...images] = process.argv.slice(2);
const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const pngs = images.map((chemin) => {
  const octets = readFileSync(chemin);
  if (!octets.subarray(0, 8).equals(SIGNATURE) || octets.toString('latin1', 12, 16) !== 'IHDR') {
    throw new Error(`${chemin} : ce n'est pas une image PNG`);
  }
  const largeur = octets.readUInt32BE(16);
  const hauteur = octets.readUInt32BE(20);
  // Bit depth 8, colour type 6: 32-bit RGBA, as the shell expects of a PNG icon.
  if (octets[24] !== 8 || octets[25] !== 6) throw new Error(`${chemin} : RGBA 8 bits attendu`);
  if (largeur !== hauteur || largeur > 256) throw new Error(`${chemin} : image carrée de 256 pixels au plus attendue`);
  return { octets, cote: largeur };
});

const entete = Buffer.alloc(6 + 16 * pngs.length);
entete.writeUInt16LE(0, 0);
entete.writeUInt16LE(1, 2); // icon
entete.writeUInt16LE(pngs.length, 4);
let position = entete.length;
pngs.forEach(({ octets, cote }, i) => {
  const e = 6 + 16 * i;
  entete.writeUInt8(cote === 256 ? 0 : cote, e); // 0 stands for 256
  entete.writeUInt8(cote === 256 ? 0 : cote, e + 1);
  entete.writeUInt8(0, e + 2); // no palette
  entete.writeUInt8(0, e + 3);
  entete.writeUInt16LE(1, e + 4); // planes
  entete.writeUInt16LE(32, e + 6); // bits per pixel
  entete.writeUInt32LE(octets.length, e + 8);
  entete.writeUInt32LE(position, e + 12);
  position += octets.length;
});
writeFileSync(sortie, Buffer.concat([entete, ...pngs.map((p) => p.octets)]));
