// What the benchmarks add to the page, in Chromium and in WebKitGTK alike.
//
// `mesure` times, in the page itself, an input to the frame that shows its
// effect: from the input event's own time stamp to the task after the first
// frame that follows the first change of the document (a keystroke changes no
// markup: the frame after the input, which draws the character). `armer`
// makes ready for the next input; `resultat` gives its milliseconds, NaN when
// nothing changed within 30 s.
//
// `plancher` makes the next click on `selecteur` do the floor's work instead
// of the tool's: the tool's listeners never see it, and the markup of the
// element `ligne` around the target is put back, one mark added to its
// client's name so that the picture changes as the tool's answer does.
export function installer() {
  const b = { t0: 0, attente: null };
  const image = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  // The messaging link a validation opens is handed to the system by the
  // host's window; here the browser would try to open it itself.
  addEventListener('click', (e) => {
    const a = e.target.closest?.('a[href]');
    if (a && !/^https?:/.test(a.href)) e.preventDefault();
  }, true);
  addEventListener('pointerdown', (e) => { b.t0 = e.timeStamp; }, true);
  addEventListener('keydown', (e) => { b.t0 = e.timeStamp; }, true);
  b.armer = (genre) => {
    b.t0 = 0;
    b.attente = new Promise((fini) => {
      const limite = setTimeout(() => fini(NaN), 30000);
      const finir = () => image().then(() => { clearTimeout(limite); fini(performance.now() - b.t0); });
      if (genre === 'touche') {
        addEventListener('input', finir, { capture: true, once: true });
        return;
      }
      const obs = new MutationObserver(() => { obs.disconnect(); finir(); });
      obs.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
  };
  b.resultat = () => b.attente;
  b.plancher = (selecteur, ligne) => {
    const intercepter = (e) => {
      const cible = e.target.closest(selecteur);
      if (!cible) return;
      removeEventListener('click', intercepter, true);
      e.stopImmediatePropagation();
      e.preventDefault();
      const l = cible.closest(ligne);
      l.outerHTML = l.outerHTML.replace('class="qui">', 'class="qui">✓ ');
    };
    addEventListener('click', intercepter, true);
  };
  window.banc = b;
}
