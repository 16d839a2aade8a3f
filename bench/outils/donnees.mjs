// The records and files the benchmarks start from, one copy for all of them:
// a record of `n` waiting quotes, each between 6 and 18 days old with no
// follow-up yet, so that the first pass prepares one for every quote; the same
// record emptied; a CSV file of `n` rows to import.
export const CLE = 'elvarin.relances';

export function jourIso(decalage) {
  const d = new Date();
  d.setHours(12, 0, 0, 0);
  d.setDate(d.getDate() + decalage);
  const z = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${z(d.getMonth() + 1)}-${z(d.getDate())}`;
}

export function record(n) {
  return {
    version: 1, exemple: false, reglages: { signature: 'Jean Dupont\nMenuiserie', r1: 5, r2: 12, arret: 20 },
    decalage: 0, derniereBoucle: '', filtre: 'cours', aValider: [], journal: [],
    devis: Array.from({ length: n }, (_, i) => ({
      id: `d${i}`, numero: `D-2026-${i}`, client: `Client ${i} & fils`, objet: `Travaux n° ${i}`,
      montant: 500 + (i % 97) * 37.5, dateEnvoi: jourIso(-(6 + (i % 13))), email: `c${i}@example.com`,
      tel: '06 00 00 00 01', canal: 'email', statut: 'attente', relances: [],
    })),
  };
}

// No quote, and today's pass already done.
export const recordVide = () => ({ ...record(0), derniereBoucle: jourIso(0) });

export function csv(n) {
  const [a, m, j] = jourIso(-8).split('-');
  return ['numero;client;objet;montant;date_envoi;email;telephone',
    ...Array.from({ length: n }, (_, i) => `I-${i};Client importé ${i};Pose ${i};${1000 + i},50;${j}/${m}/${a};i${i}@example.com;`)]
    .join('\r\n');
}

// The sizes to measure: TAILLES=1000,5000 narrows a run.
export function tailles(defaut) {
  return process.env.TAILLES ? process.env.TAILLES.split(',').map(Number) : defaut;
}

export const TOURS = Math.max(5, Number(process.env.TOURS || 5));

export const ms = (x) => (Number.isFinite(x) ? `${x.toFixed(1).padStart(8)} ms` : ' non mesuré');
export const rapport = (a, b) => (Number.isFinite(a) && Number.isFinite(b) && b > 0 ? `×${(a / b).toFixed(2)}` : '—');

// One printed figure: its value, its floor beside it, and their ratio.
export function ligne(nom, figure, plancher, nomPlancher, unite = ms) {
  console.log(`  ${nom.padEnd(44)} ${unite(figure)}   plancher ${unite(plancher)} (${nomPlancher})   ${rapport(figure, plancher)}`);
}

const GESTES = [['accepte', '« Accepté »'], ['plusTard', '« Plus tard »'], ['valider', 'validation'], ['frappe', 'frappe']];

// The four gestures of one size, each beside its floor: `plancherClic` and
// `plancherTouche` name the floors.
export function lignesGestes(r, plancherClic, plancherTouche) {
  ligne('un clic sur « Accepté »', r.accepte.outil, r.accepte.plancher, plancherClic);
  ligne('un clic sur « Plus tard »', r.plusTard.outil, r.plusTard.plancher, plancherClic);
  ligne('un clic sur « Valider et envoyer »', r.valider.outil, r.valider.plancher, plancherClic);
  ligne('une frappe dans un message', r.frappe.outil, r.frappe.plancher, plancherTouche);
}

// How each gesture's time grows from the first size to the last, the tool's
// and its floor's: `resultats[taille][geste]` is { outil, plancher }.
export function croissance(resultats, tailles) {
  if (tailles.length < 2) return;
  const [a, z] = [tailles[0], tailles.at(-1)];
  console.log(`  croissance de ${a.toLocaleString('fr-FR')} à ${z.toLocaleString('fr-FR')} devis :`);
  for (const [cle, nom] of GESTES) {
    const de = resultats[a]?.[cle];
    const vers = resultats[z]?.[cle];
    if (!de || !vers) continue;
    console.log(`    ${nom.padEnd(16)} ${ms(de.outil)} → ${ms(vers.outil)}  (${rapport(vers.outil, de.outil)}) ;`
      + ` plancher ${ms(de.plancher)} → ${ms(vers.plancher)} ; rapport au plancher ${rapport(de.outil, de.plancher)} → ${rapport(vers.outil, vers.plancher)}`);
  }
}
