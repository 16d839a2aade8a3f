// The published edition's layer, run right after the kit: it fixes the
// engine to the local one in every mode, then, for a page served over http(s)
// outside demo mode, offers installation as an app and registers the offline
// worker.
const Elv = window.Elv;

const MESSAGE_INSTALLEE = "Appli installée : elle s'ouvre depuis l'écran d'accueil ou la liste des applications.";
const MESSAGE_NOUVELLE_VERSION = "Nouvelle version de l'outil installée : rechargez la page pour l'utiliser.";
const DUREE_NOUVELLE_VERSION = 9000;

Elv.moteur = { valeur: () => 'local', installer() {} };
Elv.etatServeur = async () => ({ agent: false, telephonie: false, hors_ligne: true });
Elv.agent = async () => {
  throw new Error("pas d'agent dans la version publique");
};

// Inside the program the footer names the program's own platform; the online
// page, with no host around it, keeps the Windows version's name.
function nommerPlateforme() {
  const nom = window.elvHote && window.elvHote.plateforme;
  const lien = document.getElementById('pied-version');
  if (typeof nom === 'string' && nom && lien) lien.textContent = `Version ${nom} (gratuite)`;
}

function offrirInstallation() {
  const bouton = document.getElementById('installer-appli');
  let offre = null;
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    offre = e;
    if (bouton) bouton.hidden = false;
  });
  if (bouton) {
    bouton.addEventListener('click', async () => {
      const gardee = offre;
      if (!gardee) return;
      bouton.hidden = true;
      try {
        await gardee.prompt();
        await gardee.userChoice;
      } catch {
        // The user's answer changes nothing here.
      }
      if (offre === gardee) offre = null;
    });
  }
  window.addEventListener('appinstalled', () => {
    offre = null;
    if (bouton) bouton.hidden = true;
    Elv.toast(MESSAGE_INSTALLEE);
  });
}

function aiderIphone() {
  const aide = document.getElementById('aide-iphone');
  if (!aide) return;
  const appareil = /iphone|ipad|ipod/i.test(navigator.userAgent)
    || (navigator.platform === 'MacIntel' && navigator.maxTouchPoints > 1);
  const installe = navigator.standalone === true || window.matchMedia('(display-mode: standalone)').matches;
  if (appareil && !installe) aide.hidden = false;
}

function enregistrerTravailleur() {
  if (!('serviceWorker' in navigator)) return;
  const conteneur = navigator.serviceWorker;
  // The first take-over of an uncontrolled page is a first visit: silent.
  let controle = Boolean(conteneur.controller);
  conteneur.addEventListener('controllerchange', () => {
    if (controle) Elv.toast(MESSAGE_NOUVELLE_VERSION, DUREE_NOUVELLE_VERSION);
    controle = true;
  });
  window.addEventListener('load', () => {
    // Without the worker the tool works all the same (the host answers 404).
    conteneur.register('sw.js').catch(() => {});
  });
}

nommerPlateforme();

const protocole = window.location.protocol;
if (!Elv.FILM && (protocole === 'http:' || protocole === 'https:')) {
  offrirInstallation();
  aiderIphone();
  enregistrerTravailleur();
}
