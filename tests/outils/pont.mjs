// The reply of the bridge's host side (tavolin-pont-ligne) given to the page as
// the window gives it: a script run in the page, or a long text handed to the
// page's window.external.recevoir as a string value, never as source.
export function donnerReponse(page, r) {
  if (typeof r.texte === 'string') return page.evaluate((t) => window.external.recevoir(t), r.texte);
  return r.reponse ? page.evaluate(r.reponse) : undefined;
}
