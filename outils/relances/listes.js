// The lists drawn as pieces (the two long ones and the journal): each piece a
// key and its markup, put into the list so that what stays on screen is
// neither rebuilt nor moved.

// Puts the pieces (key → markup, in order) into a list. With `garder`, a
// piece already on screen under its key is kept as it is unless garder says
// no; the others are made from their markup. Gives the new elements.
const pieces = new Map();
export function poser(liste, voulues, garder) {
  const avant = pieces.get(liste.id) || new Map();
  const apres = new Map();
  if (!garder) {
    liste.innerHTML = voulues.map((p) => p.html).join('');
    Array.from(liste.children).forEach((e, i) => apres.set(voulues[i].cle, e));
    pieces.set(liste.id, apres);
    return Array.from(liste.children);
  }
  const neuves = voulues.filter((p) => !(avant.has(p.cle) && garder(p)));
  const gabarit = document.createElement('template');
  gabarit.innerHTML = neuves.map((p) => p.html).join('');
  const faites = Array.from(gabarit.content.children);
  neuves.forEach((p, i) => { p.element = faites[i]; });
  const elements = voulues.map((p) => p.element || avant.get(p.cle));
  // A piece taken out and put back is styled and laid out again with all it
  // holds: what leaves goes first, so that the pieces staying in their order
  // are passed over, not moved.
  const restent = new Set(elements);
  for (const n of Array.from(liste.childNodes)) if (!restent.has(n)) liste.removeChild(n);
  let place = liste.firstChild;
  voulues.forEach((p, i) => {
    const e = elements[i];
    apres.set(p.cle, e);
    if (e === place) place = place.nextSibling;
    else liste.insertBefore(e, place);
  });
  pieces.set(liste.id, apres);
  return faites;
}

// Keys that tell apart pieces sharing an id (a close proposal done, then made
// again on the same day): the id and its rank among them.
export function cles() {
  const vus = new Map();
  return (id) => {
    const n = (vus.get(id) || 0) + 1;
    vus.set(id, n);
    return id + '#' + n;
  };
}
