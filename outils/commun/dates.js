// ISO days ("AAAA-MM-JJ", local calendar), clock times ("hh:mm") and their
// French forms. Only `aujourdhui`, `maintenant` and `horodatage` read the clock.
import { NBSP, texte, rogner } from './texte.js';

export const JOURS = ['dimanche', 'lundi', 'mardi', 'mercredi', 'jeudi', 'vendredi', 'samedi'];
export const MOIS = ['janvier', 'février', 'mars', 'avril', 'mai', 'juin', 'juillet', 'août',
  'septembre', 'octobre', 'novembre', 'décembre'];
const MOIS_COURTS = ['janv.', 'févr.', 'mars', 'avr.', 'mai', 'juin', 'juil.', 'août', 'sept.',
  'oct.', 'nov.', 'déc.'];

export const DATE_FILM = '2026-10-12';
const HEURE_FILM = '09:00';
const JOUR_MS = 86400000;

export function deux(n) {
  return String(n).padStart(2, '0');
}

function parties(iso) {
  return String(iso).split('-').map(Number);
}

// A large record holds thousands of quotes sent on the same few hundred days:
// what a day gives is kept rather than made again for each (a pass over
// 20,000 quotes spent more time making dates than drafting). Bounded, so a
// long import of odd days cannot grow it without end.
const JOURS_GARDES = 4096;
export function parJour(f) {
  const vus = new Map();
  return (jour) => {
    if (typeof jour !== 'string') return f(jour);
    let v = vus.get(jour);
    if (v === undefined) {
      if (vus.size >= JOURS_GARDES) vus.clear();
      v = f(jour);
      vus.set(jour, v);
    }
    return v;
  };
}

const utc = parJour((iso) => {
  const [a, m, j] = parties(iso);
  const d = new Date(0);
  d.setUTCFullYear(a, m - 1, j);
  return d.getTime();
});

export function iso(d) {
  return `${String(d.getFullYear()).padStart(4, '0')}-${deux(d.getMonth() + 1)}-${deux(d.getDate())}`;
}

export function versDate(jour) {
  const [a, m, j] = parties(jour);
  // setFullYear, unlike the constructor, leaves years below 100 as they are.
  const d = new Date(0);
  d.setFullYear(a, m - 1, j);
  d.setHours(0, 0, 0, 0);
  return d;
}

export function ajouterJours(jour, n) {
  const d = versDate(jour);
  d.setDate(d.getDate() + Number(n));
  return iso(d);
}

// Counted between UTC midnights, so a change of summer time moves nothing.
export function ecartJours(de, a) {
  return Math.round((utc(a) - utc(de)) / JOUR_MS);
}

// An unreadable day gives "" rather than "undefined NaN" on screen.
function forme(jour, faire) {
  const d = versDate(jour);
  return Number.isNaN(d.getTime()) ? '' : faire(d);
}

// The parts of a day do not depend on the time zone: its forms are kept.
export const jourSemaine = parJour((jour) => forme(jour, (d) => JOURS[d.getDay()]));
export const dateLongue = parJour((jour) => forme(jour, (d) =>
  `${JOURS[d.getDay()]} ${d.getDate() === 1 ? '1er' : d.getDate()} ${MOIS[d.getMonth()]}`));
export const dateMoyenne = parJour((jour) => forme(jour, (d) =>
  `${d.getDate()} ${MOIS[d.getMonth()]} ${d.getFullYear()}`));
// The day of a quote as a message says it: "1er octobre", "28 février".
export const jourMois = parJour((jour) => forme(jour, (d) =>
  `${d.getDate() === 1 ? '1er' : d.getDate()} ${MOIS[d.getMonth()]}`));
export const dateCourte = parJour((jour) => forme(jour, (d) => `${d.getDate()} ${MOIS_COURTS[d.getMonth()]}`));
export const dateNum = parJour((jour) => forme(jour, (d) =>
  `${deux(d.getDate())}/${deux(d.getMonth() + 1)}/${d.getFullYear()}`));

export function aujourdhui(film) {
  return film ? DATE_FILM : iso(new Date());
}

export function maintenant(film) {
  if (film) return HEURE_FILM;
  const d = new Date();
  return `${deux(d.getHours())}:${deux(d.getMinutes())}`;
}

export function horodatage() {
  const d = new Date();
  return `${iso(d)}-${deux(d.getHours())}${deux(d.getMinutes())}`;
}

export function heure(hm) {
  if (!hm) return '';
  const [h, m] = String(hm).split(':').map(Number);
  return `${h}${NBSP}h${m ? NBSP + deux(m) : ''}`;
}

export function minutes(hm) {
  const [h, m] = String(hm).split(':').map(Number);
  return h * 60 + (m || 0);
}

export function hm(min) {
  return `${deux(Math.floor(min / 60))}:${deux(min % 60)}`;
}

function bissextile(a) {
  return (a % 4 === 0 && a % 100 !== 0) || a % 400 === 0;
}

function joursDuMois(a, m) {
  return m === 2 ? (bissextile(a) ? 29 : 28) : [4, 6, 9, 11].includes(m) ? 30 : 31;
}

// A year is four digits from 1900 to 2100, or two read as 20xx: "202" or
// "20261" is a typing slip, never a year the tool should count from.
const ANNEE_D_ABORD = /^(\d{4})-(\d{1,2})-(\d{1,2})(?!\d)/;
const JOUR_D_ABORD = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4}|\d{2})(?!\d)/;
export const ANNEE_MIN = 1900;
export const ANNEE_MAX = 2100;

// A day that is no day of the calendar (31/02, month 13) or out of those years
// gives "", so an import refuses the row instead of storing it.
export function lireDate(s) {
  const t = rogner(texte(s));
  let a, m, j;
  let r = ANNEE_D_ABORD.exec(t);
  if (r) {
    [, a, m, j] = r;
  } else if ((r = JOUR_D_ABORD.exec(t))) {
    [, j, m, a] = r;
    if (a.length === 2) a = '20' + a;
  } else {
    return '';
  }
  const annee = Number(a);
  const mois = Number(m);
  const jour = Number(j);
  if (annee < ANNEE_MIN || annee > ANNEE_MAX) return '';
  if (mois < 1 || mois > 12 || jour < 1 || jour > joursDuMois(annee, mois)) return '';
  return `${a}-${deux(m)}-${deux(j)}`;
}
