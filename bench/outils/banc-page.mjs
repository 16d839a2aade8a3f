// The bare WebKitGTK window's script (tests/outils/webkit-nu.c runs it before the page's
// own): the host's record methods answer from the benchmark's record, the way
// the tool's host answers from its file, and every click on an action and every
// key do the floor's work instead of the tool's. The benchmark asks through
// keys the tool does not use: F9, F10, F11 and F12 report where the next
// "Accepté", "Plus tard", validation and message are; pressed again, each first
// does the tool's own action on the target it reported last, so that this
// window's screen follows the tool's, where the same gesture was just made;
// with Shift, each only reports again (after the windows were scrolled).
// F8 opens the import window on the file APERCU and reports where its parts are; a click on its
// "Importer" then does the import's floor: the record the import leaves
// (RESULTAT) saved once, handed to the window which writes it to its file, the
// first LIGNES rows drawn where the quote list goes, and the window closed.
/* global TEXTE, RESULTAT, LIGNES, APERCU */
(function banc() {
  if (!/^http/.test(location.href)) return;
  for (const m of ['elvRevisionRegistre', 'elvCopierRegistre', 'elvLireCopie', 'elvEcarterRegistre']) window[m] = async () => null;
  window.elvLireRegistre = async () => TEXTE;
  window.elvEcrireRegistre = async () => true;
  window.elvListerCopies = async () => [];
  let pret = false;
  // A link the tool opens (its messaging) must not take this window away.
  addEventListener('click', (e) => {
    const a = e.target.closest?.('a[href]');
    if (a && !/^https?:/.test(a.href)) e.preventDefault();
  }, true);
  const esc = (v) => String(v).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  const resultat = typeof RESULTAT === 'string' ? JSON.parse(RESULTAT) : null;
  let tour = 0;
  addEventListener('click', (e) => {
    if (pret && resultat && e.isTrusted && e.target.closest('#csv-go')) {
      e.stopImmediatePropagation();
      window.webkit.messageHandlers.banc.postMessage(JSON.stringify(resultat));
      // Every other round starts one row further, so that each one changes the picture.
      const de = tour++ % 2;
      document.getElementById('liste-devis').innerHTML = resultat.devis.slice(de, de + LIGNES).map((x) => '<div class="devis-ligne">'
        + `<div><div class="qui">${esc(x.client)}</div><div class="objet">${esc(x.objet)}</div></div><div class="montant">${esc(x.montant)}</div>`
        + `<div class="infos">${esc(x.dateEnvoi)}</div></div>`).join('');
      // The window goes, as the tool's does once its import is done; F8 opens it again.
      document.getElementById('fenetre-zone').replaceChildren();
      for (const x of document.querySelectorAll('[inert]')) x.inert = false;
      return;
    }
    const c = pret && e.isTrusted && e.target.closest('[data-action]');
    const l = c && c.closest('.devis-ligne, article.brouillon');
    if (!l) return;
    e.stopImmediatePropagation();
    e.preventDefault();
    l.outerHTML = l.outerHTML.replace('class="qui">', 'class="qui">✓ ');
  }, true);
  const boite = (e) => { const b = e.getBoundingClientRect(); return { x: Math.round(b.left), y: Math.round(b.top), l: Math.round(b.width), h: Math.round(b.height) }; };
  const centre = (e) => { const b = boite(e); return { x: b.x + (b.l >> 1), y: b.y + (b.h >> 1) }; };
  const vu = (e) => { const b = e.getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight; };
  const carte = () => document.querySelector('#liste-valider article.brouillon:not(.rappel):not(.classer)');
  const CIBLES = {
    F9: () => {
      const l = [...document.querySelectorAll('#liste-devis .devis-ligne:not(.clos)')].filter(vu).at(-1);
      return l && { el: l.querySelector('[data-action="rep"][data-type="accepte"]'), region: l };
    },
    F10: () => { const c = carte(); return c && { el: c.querySelector('[data-action="plus-tard"]'), region: c.querySelector('.brouillon-tete') }; },
    F11: () => { const c = carte(); return c && { el: c.querySelector('[data-action="valider"]'), region: c.querySelector('.brouillon-tete') }; },
    F12: () => { const c = carte(); const m = c && c.querySelector('textarea.message'); return m && { el: m, region: m, bas: true }; },
  };
  let dernier = null;
  let n = 0;
  const image = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  addEventListener('keydown', async (e) => {
    if (!pret) return;
    e.stopImmediatePropagation();
    if (e.key === 'F8') {
      const menu = document.querySelector('[data-action="menu"]');
      const p = { menu: centre(menu) };
      pret = false;
      menu.click();
      document.querySelector('[data-m="importer"]').click();
      await image();
      p.fichier = centre(document.getElementById('csv-fichier'));
      // The tool's "Importer" sits below the preview of the chosen file: the
      // same file is read here, through the same window, before it is measured.
      // The same with a file over the limit of rows, refused in the preview.
      const go = document.getElementById('csv-go');
      const apercu = document.getElementById('csv-apercu');
      const choisir = Elv.choisirFichier;
      const lire = async (texte, fait) => {
        Elv.choisirFichier = async () => ({ nom: APERCU.nom, taille: APERCU.taille, octets: new TextEncoder().encode(texte) });
        document.getElementById('csv-fichier').click();
        while (!fait()) await new Promise((r) => setTimeout(r, 50));
        await image();
        return centre(go);
      };
      p.goRefus = await lire('numero;client\n' + '1;a\n'.repeat(50000), () => apercu.querySelector('.apercu-refus'));
      p.go = await lire(APERCU.texte, () => go.textContent !== 'Importer');
      Elv.choisirFichier = choisir;
      pret = true;
      p.titre = boite(document.querySelector('.titre-outil'));
      document.title = `cible-${++n} ` + JSON.stringify(p);
      return;
    }
    if (!Object.hasOwn(CIBLES, e.key)) return;
    e.preventDefault();
    if (dernier && dernier.touche === e.key && e.key !== 'F12' && !e.shiftKey) {
      const el = document.elementFromPoint(dernier.point.x, dernier.point.y)?.closest('[data-action]');
      pret = false;
      el?.click();
      pret = true;
      await image();
      await new Promise((r) => setTimeout(r, 300));
    }
    const c = CIBLES[e.key]();
    if (!c) {
      document.title = `cible-${++n} null`;
      return;
    }
    const b = boite(c.el);
    const point = c.bas ? { x: b.x + b.l - 40, y: b.y + b.h - 14 } : centre(c.el);
    dernier = { touche: e.key, point };
    document.title = `cible-${++n} ` + JSON.stringify({ point, region: boite(c.region) });
  }, true);
  for (const t of ['keypress', 'keyup', 'beforeinput', 'input']) addEventListener(t, (e) => { if (pret) e.stopImmediatePropagation(); }, true);
  addEventListener('DOMContentLoaded', async () => {
    while (!document.querySelector(typeof RESULTAT === 'undefined' ? '#liste-valider article.brouillon' : '#liste-devis')) await new Promise((r) => setTimeout(r, 100));
    await document.fonts.ready;
    await new Promise((r) => setTimeout(r, 1500));
    pret = true;
    document.title = 'pret';
  });
}());
