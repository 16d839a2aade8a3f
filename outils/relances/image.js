// Work that waits for the frame showing a gesture, so that the gesture's
// picture does not wait for it.

// Where no frame is ever drawn (no document), such work is done at once.
export const dessinee = () => typeof globalThis.requestAnimationFrame === 'function';

// After the next frame is drawn; a hidden page draws none, hence the delay.
export function apresImage(f) {
  let fait = false;
  const une = () => {
    if (!fait) {
      fait = true;
      f();
    }
  };
  requestAnimationFrame(() => setTimeout(une, 0));
  setTimeout(une, 100);
}

// A validated follow-up's link goes to the system after the frame that shows
// the validation: the messaging program's start took the processor from that
// frame on a small machine. A page that goes (hidden, closed) hands over what
// still waits first, so nothing validated is lost.
const liens = [];

export function remettreLien(lien) {
  liens.push(lien);
  if (!dessinee()) remettreLiens();
  else if (liens.length === 1) apresImage(remettreLiens);
}

export function remettreLiens() {
  for (const lien of liens.splice(0)) Elv.ouvrirLien(lien);
}
