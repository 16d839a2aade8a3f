// The page's kit: built once and published as `window.Elv` as the very last
// step, so the later scripts find it whole.
import { creerKit } from './kit.js';

const params = new URLSearchParams(window.location.search);
const FILM = params.has('film');
// At once, so the demo styles apply before anything is drawn.
if (FILM) document.documentElement.classList.add('film');

window.Elv = creerKit({ FILM, params });
