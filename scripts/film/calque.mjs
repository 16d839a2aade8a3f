// What the recording draws over the page: the pointer and the chapter's title.
// The page only says where the pointer is; this layer, injected by the driver
// into a shadow root of its own, draws it. Fixed and click-through, it changes
// neither the page's layout nor the targets the demo clock measures.

// Runs in the page. Publishes window.calqueFilm(t, pointeur).
export function installerCalque() {
  const hote = document.createElement('div');
  hote.id = 'calque-film';
  hote.style.cssText = 'position:fixed;inset:0;z-index:2147483647;pointer-events:none;';
  const ombre = hote.attachShadow({ mode: 'open' });
  ombre.innerHTML = `
<style>
  :host { all: initial; }
  .fleche { position: absolute; left: 0; top: 0; width: 30px; height: 40px;
    transform-origin: 2px 2px; filter: drop-shadow(0 2px 3px rgba(0, 0, 0, .35)); }
  .onde { position: absolute; left: 0; top: 0; width: 46px; height: 46px; margin: -23px 0 0 -23px;
    border-radius: 50%; background: rgba(255, 255, 255, .28); border: 3px solid rgba(255, 196, 0, .95);
    box-shadow: 0 0 0 1.5px rgba(26, 29, 46, .7), inset 0 0 0 1.5px rgba(26, 29, 46, .45);
    box-sizing: border-box; }
  .titre { position: absolute; left: 50%; bottom: 26px; transform: translateX(-50%);
    max-width: 1100px; padding: 12px 26px 13px; border-radius: 12px;
    background: rgba(26, 29, 46, .88); color: #fff; white-space: nowrap;
    font: 600 25px/1.2 var(--sans, "Bricolage Grotesque Variable", system-ui, sans-serif);
    letter-spacing: -.01em; box-shadow: 0 10px 30px -12px rgba(0, 0, 0, .5); }
  [hidden] { display: none; }
</style>
<div class="onde" hidden></div>
<svg class="fleche" viewBox="0 0 30 40" hidden aria-hidden="true">
  <path d="M2 2 L2 32 L9.5 25 L14.5 37 L20 34.5 L15 23 L25 23 Z"
    fill="#fff" stroke="#1a1d2e" stroke-width="2.2" stroke-linejoin="round"/>
</svg>
<div class="titre" hidden></div>`;
  document.documentElement.appendChild(hote);
  const fleche = ombre.querySelector('.fleche');
  const onde = ombre.querySelector('.onde');
  const titre = ombre.querySelector('.titre');
  const etapes = (window.film && window.film.etapes) || [];

  // The title fades in over its first 0.3 s, except the opening one.
  // Gives a key of what it drew, so that the driver can tell two frames alike.
  window.calqueFilm = (t, p) => {
    if (p) {
      // The arrow's tip, not its corner, sits on the point.
      const echelle = p.appui ? 0.88 : 1;
      fleche.style.transform = `translate(${p.x - 2}px, ${p.y - 2}px) scale(${echelle})`;
      fleche.querySelector('path').setAttribute('fill', p.appui ? '#dfe4ff' : '#fff');
      onde.style.transform = `translate(${p.x}px, ${p.y}px)`;
    }
    // An SVG element has no `hidden` property: the attribute works for both.
    fleche.toggleAttribute('hidden', !p);
    onde.toggleAttribute('hidden', !(p && p.appui));
    let courante = null;
    for (const e of etapes) if (e.t <= t) courante = e;
    titre.toggleAttribute('hidden', !courante);
    if (courante) {
      titre.textContent = courante.titre;
      titre.style.opacity = courante.t === 0 ? 1 : Math.min(1, (t - courante.t) / 0.3);
    }
    return JSON.stringify([p, courante && courante.titre, titre.style.opacity]);
  };
}
