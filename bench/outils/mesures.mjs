// Figures from repeated runs. Each helper sorts a copy: callers keep their runs
// in the order they were taken, and no caller has to remember to sort first.

const trier = (valeurs) => [...valeurs].sort((a, b) => a - b);

// The middle value; with an even count, the mean of the two middle ones.
export function mediane(valeurs) {
  if (valeurs.length === 0) throw new Error('médiane de zéro mesure');
  const t = trier(valeurs);
  const m = t.length >> 1;
  return t.length % 2 ? t[m] : (t[m - 1] + t[m]) / 2;
}

// The value below which the fraction `c` of the runs lies (nearest rank).
export function centile(valeurs, c) {
  if (valeurs.length === 0) throw new Error('centile de zéro mesure');
  const t = trier(valeurs);
  return t[Math.min(t.length - 1, Math.max(0, Math.ceil(t.length * c) - 1))];
}

// The median of rounds where a missed round (NaN: the gesture changed nothing
// on screen in time) leaves the figure unmeasured rather than flattered; the
// count of missed rounds goes to standard error.
export function medianeMesuree(valeurs, nom = '') {
  const manques = valeurs.filter((v) => !Number.isFinite(v)).length;
  if (manques) console.error(`${nom ? nom + ' : ' : ''}${manques} tour(s) sur ${valeurs.length} sans image changée à temps`);
  return valeurs.length && !manques ? mediane(valeurs) : NaN;
}
