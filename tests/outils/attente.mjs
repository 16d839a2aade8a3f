import { rmSync } from 'node:fs';

// Waiting in tests: a stuck program fails its test with what never came,
// instead of holding the whole run until the CI's time runs out.
export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls until `condition` gives a truthy value, which it returns.
export async function quand(condition, quoi, ms = 120000, pas = 100) {
  for (const fin = Date.now() + ms; Date.now() < fin; await attendre(pas)) {
    const valeur = await condition();
    if (valeur) return valeur;
  }
  throw new Error(`jamais arrivé : ${quoi}`);
}

// Removes a test's folder. The engine's helper processes may still be closing
// their files for a few seconds after the tool has exited: the removal is
// tried again meanwhile, and a folder still held after that is left behind
// with a word rather than failing a test that passed.
export async function supprimerDossier(chemin, ms = 30000) {
  for (const fin = Date.now() + ms; ; await attendre(500)) {
    try {
      rmSync(chemin, { recursive: true, force: true, maxRetries: 10 });
      return;
    } catch (erreur) {
      if (!['ENOTEMPTY', 'EBUSY'].includes(erreur.code)) throw erreur;
      if (Date.now() >= fin) {
        console.warn(`dossier de test laissé : ${chemin} (${erreur.code})`);
        return;
      }
    }
  }
}
