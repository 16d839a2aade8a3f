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
