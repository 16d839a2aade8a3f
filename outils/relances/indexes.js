// Elements of a long list found by a key (an id, the quote of an item)
// without walking it, through an index kept beside the list. Building one
// costs a walk of the whole list, some milliseconds at 20,000 elements, so it
// is kept across the list's usual changes: elements appended are added to it,
// and elements taken out through `retirer` leave a mark, from which the later
// places are counted down. A hit is checked against its place all the same:
// a list changed any other way is indexed anew.
const RETIRES_MAX = 512;

export function indexeur(liste, cleDe = (x) => x.id) {
  let source = null;
  let taille = -1;
  // The first place of each key, and the later ones of the rare key found
  // twice: no array made per element. Places are numbered as at the last
  // build; `retires` holds, in order, those taken out since.
  let premiers = new Map();
  let suivants = new Map();
  let retires = [];
  const avant = (p) => {
    let a = 0;
    let b = retires.length;
    while (a < b) {
      const m = (a + b) >> 1;
      if (retires[m] < p) a = m + 1;
      else b = m;
    }
    return a;
  };
  const ici = (p) => p - avant(p);
  const indexer = (l, depuis) => {
    if (depuis === 0) {
      premiers = new Map();
      suivants = new Map();
      retires = [];
    }
    for (let i = depuis; i < l.length; i++) {
      const x = l[i];
      if (!x) continue;
      const k = cleDe(x);
      const p = i + retires.length;
      if (!premiers.has(k)) premiers.set(k, p);
      else if (suivants.has(k)) suivants.get(k).push(p);
      else suivants.set(k, [p]);
    }
    source = l;
    taille = l.length;
  };
  const courante = () => {
    const l = liste();
    if (l !== source || l.length < taille) indexer(l, 0);
    else if (l.length > taille) indexer(l, taille);
    return l;
  };
  const juste = (l, k, p) => {
    const x = l[ici(p)];
    return !!x && cleDe(x) === k;
  };
  const places = (k) => {
    const p = premiers.get(k);
    return p === undefined ? [] : [p, ...(suivants.get(k) || [])];
  };
  return {
    // Every element under that key, in list order.
    tous(k) {
      const l = courante();
      let p = places(k);
      if (p.some((i) => !juste(l, k, i))) {
        indexer(l, 0);
        p = places(k);
      }
      return p.map((i) => l[ici(i)]);
    },
    premier(k) {
      const l = courante();
      let p = premiers.get(k);
      if (p !== undefined && !juste(l, k, p)) {
        indexer(l, 0);
        p = premiers.get(k);
      }
      return p === undefined ? undefined : l[ici(p)];
    },
    // `x` is about to leave the list from its place `i` (the list as
    // `courante` last saw it).
    retirer(x, i) {
      courante();
      let p = i;
      for (const r of retires) {
        if (r <= p) p++;
        else break;
      }
      const k = cleDe(x);
      const autres = suivants.get(k);
      if (premiers.get(k) === p) {
        if (!autres) premiers.delete(k);
        else premiers.set(k, autres.shift());
      } else if (autres && autres.includes(p)) {
        autres.splice(autres.indexOf(p), 1);
      }
      if (autres && autres.length === 0) suivants.delete(k);
      retires.splice(avant(p), 0, p);
      taille--;
      // Past that many marks, the next lookup builds it anew.
      if (retires.length > RETIRES_MAX) source = null;
    },
  };
}
