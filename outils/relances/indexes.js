// Elements of a long list found by a key (an id, the quote of an item)
// without walking it, through an index kept beside the list. Building one
// costs a walk of the whole list, some milliseconds at 20,000 elements: it is
// kept across the list's usual changes. Appended elements are added to it;
// elements taken out are dropped from it when they are named (`apres`). Any
// other list, or a length it does not expect, is indexed anew; an element put
// in place of another without a change of length goes unseen.
export function indexeur(liste, cleDe = (x) => x.id) {
  let source = null;
  let taille = -1;
  // The first element of each key, and the later ones of the rare key found
  // twice: no array made per element.
  let premiers = new Map();
  let suivants = new Map();
  const ajouter = (x) => {
    if (!x) return;
    const k = cleDe(x);
    if (!premiers.has(k)) premiers.set(k, x);
    else if (suivants.has(k)) suivants.get(k).push(x);
    else suivants.set(k, [x]);
  };
  const enlever = (x) => {
    if (!x) return;
    const k = cleDe(x);
    const autres = suivants.get(k);
    if (premiers.get(k) === x) {
      if (!autres) premiers.delete(k);
      else premiers.set(k, autres.shift());
    } else if (autres && autres.includes(x)) {
      autres.splice(autres.indexOf(x), 1);
    }
    if (autres && autres.length === 0) suivants.delete(k);
  };
  const indexer = (l, depuis) => {
    if (depuis === 0) {
      premiers = new Map();
      suivants = new Map();
    }
    for (let i = depuis; i < l.length; i++) ajouter(l[i]);
    source = l;
    taille = l.length;
  };
  const courante = () => {
    const l = liste();
    if (l !== source || l.length < taille) indexer(l, 0);
    else if (l.length > taille) indexer(l, taille);
    return l;
  };
  return {
    // Every element under that key, in list order.
    tous(k) {
      courante();
      const x = premiers.get(k);
      return x === undefined ? [] : [x, ...(suivants.get(k) || [])];
    },
    premier(k) {
      courante();
      return premiers.get(k);
    },
    courante,
    // After `enleves` were taken out of the list that `courante` last saw.
    apres(enleves) {
      for (const x of enleves) enlever(x);
      taille = source.length;
    },
  };
}
