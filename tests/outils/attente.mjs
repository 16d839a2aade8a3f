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
