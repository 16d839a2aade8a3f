// Reads the tool state where the web view keeps it: the local storage of the
// page's origin, one SQLite file per origin somewhere under the data folder.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { quand } from '../outils/attente.mjs';

export const CLE = 'elvarin.relances';

export const aujourdhui = () => new Date().toLocaleDateString('sv-SE');

// A record of one quote to Mme Martin sent today, with `devis` laid over the
// quote and `aValider` as its drafts.
export function recordMartin(devis = {}, aValider = []) {
  return {
    revision: 5, version: 1, exemple: false, reglages: { signature: 'Moi', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: aujourdhui(), filtre: 'cours',
    devis: [{
      id: 'a', numero: 'D-1', client: 'Mme Martin', objet: 'Cuisine', montant: 1000, dateEnvoi: aujourdhui(),
      email: 'martin@exemple.fr', tel: '', canal: 'email', statut: 'attente', relances: [], ...devis,
    }],
    aValider, journal: [],
  };
}

export function dossierDonnees(home) {
  return join(home, '.local/share/Elvarin/Tavolin');
}

function fichiers(dossier) {
  let liste = [];
  try {
    for (const e of readdirSync(dossier, { withFileTypes: true })) {
      const chemin = join(dossier, e.name);
      if (e.isDirectory()) liste = liste.concat(fichiers(chemin));
      else if (e.name.endsWith('.localstorage')) liste.push(chemin);
    }
  } catch {}
  return liste;
}

// The stored record of the origin http://127.0.0.1:port, or null.
export function lireEtat(home, port) {
  const fichier = fichiers(dossierDonnees(home)).find((f) => f.endsWith(`http_127.0.0.1_${port}.localstorage`));
  if (!fichier) return null;
  const r = spawnSync('sqlite3', [fichier, `SELECT hex(value) FROM ItemTable WHERE key = '${CLE}'`], { encoding: 'utf8' });
  const hex = (r.stdout || '').trim();
  if (r.status !== 0 || !hex) return null;
  // Values are stored as UTF-16 little-endian.
  return JSON.parse(Buffer.from(hex, 'hex').toString('utf16le'));
}

// Until the storage's record satisfies `condition`; gives that record.
export function attendreEtat(home, port, condition) {
  return quand(() => {
    const etat = lireEtat(home, port);
    return etat && condition(etat) ? etat : null;
  }, 'le record attendu dans le stockage', undefined, 200);
}

// The record file the host keeps in the data folder, or null.
export function lireFichierHote(home) {
  try {
    return JSON.parse(readFileSync(join(dossierDonnees(home), 'relances.json'), 'utf8'));
  } catch {
    return null;
  }
}

// What the next start takes: the newer of the storage's record and the host's file.
export function lireRecord(home, port) {
  const stocke = lireEtat(home, port);
  const fichier = lireFichierHote(home);
  if (!stocke || !fichier) return stocke || fichier;
  return (fichier.revision ?? 0) > (stocke.revision ?? 0) ? fichier : stocke;
}
