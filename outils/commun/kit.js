const Elv = { FILM: new URLSearchParams(location.search).has('film') };
window.Elv = Elv;
