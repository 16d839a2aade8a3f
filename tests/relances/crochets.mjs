// Module resolution hook: the screen's modules resolve to recorders in Node.
const ECRAN = /\/outils\/relances\/(rendu|fenetres|saisie|film)\.js$/;

export async function resolve(specifier, context, suivant) {
  if (context.parentURL && ECRAN.test(new URL(specifier, context.parentURL).pathname)) {
    return { url: new URL('./ecran.mjs', import.meta.url).href, format: 'module', shortCircuit: true };
  }
  return suivant(specifier, context);
}
