// On a phone the blocks stack with the essentials first and the loop after.
// The document must say the same, or the tab order and a screen reader would
// jump from the banner down to the loop card and back up: below 1000px the
// loop card and the journal leave the left column for the end of the page,
// and go back when the window widens.
const ETROIT = '(max-width: 999px)';

export function placerBlocs() {
  const media = matchMedia(ETROIT);
  const placer = () => {
    const gauche = document.querySelector('.colonne-gauche');
    const droite = document.querySelector('.colonne-droite');
    const blocs = [document.getElementById('carte-boucle'), document.querySelector('.carte-journal')];
    const focus = document.activeElement;
    if (media.matches) droite.after(...blocs);
    else gauche.append(...blocs);
    // A moved element loses the focus: it is the same element, so it takes it back.
    if (focus && focus !== document.activeElement && blocs.some((b) => b.contains(focus))) focus.focus({ preventScroll: true });
  };
  placer();
  media.addEventListener('change', placer);
}
