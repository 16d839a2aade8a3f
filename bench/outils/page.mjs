// What the benchmarks add to the page, in Chromium and in WebKitGTK alike.
//
// `mesure` times, in the page itself, an input to the frame that shows its
// effect: from the input event's own time stamp to the task after the first
// frame that follows the first change of the document (a keystroke changes no
// markup: the frame after the input, which draws the character). The frames
// are watched from the input on, so that the end is the first task queued
// after that frame: what the page itself puts off until after the frame (a
// save) runs after the end, as it runs after the picture. `armer` makes ready
// for the next input; `resultat` gives its milliseconds, NaN when nothing
// changed within 30 s.
//
// `plancher` makes the next click on `selecteur` do the floor's work instead
// of the tool's: the tool's listeners never see it, and the markup of the
// element `ligne` around the target is put back, one mark added to its
// client's name so that the picture changes as the tool's answer does.
export function installer() {
  const b = { t0: 0, attente: null, suivre: null };
  // The messaging link a validation opens is handed to the system by the
  // host's window; here the browser would try to open it itself.
  addEventListener('click', (e) => {
    const a = e.target.closest?.('a[href]');
    if (a && !/^https?:/.test(a.href)) e.preventDefault();
  }, true);
  const debut = (e) => {
    b.t0 = e.timeStamp;
    if (b.suivre) b.suivre();
  };
  addEventListener('pointerdown', debut, true);
  addEventListener('keydown', debut, true);
  b.armer = (genre) => {
    b.t0 = 0;
    b.attente = new Promise((fini) => {
      let vu = false;
      const limite = setTimeout(() => fini(NaN), 30000);
      // Registered before any frame callback of the page's own, this one
      // runs first in each frame, and its task is queued first after it.
      const image = () => requestAnimationFrame(() => {
        if (!vu) {
          image();
          return;
        }
        setTimeout(() => {
          clearTimeout(limite);
          fini(performance.now() - b.t0);
        }, 0);
      });
      b.suivre = () => {
        b.suivre = null;
        image();
      };
      if (genre === 'touche') {
        addEventListener('input', () => { vu = true; }, { capture: true, once: true });
        return;
      }
      const obs = new MutationObserver(() => {
        obs.disconnect();
        vu = true;
      });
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
