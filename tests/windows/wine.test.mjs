// The Windows executable under Wine, which has no WebView2 runtime: the claim, the
// page server, the single-instance message and the missing-runtime outcome.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { demarrerHote, PORTS, RACINE, sonde } from '../outils/hote.mjs';
import { fenetres, geometrie, nouvelleFenetre, preparerWine, quand, tailleEcran, valider } from './wine.mjs';

const EN_LIGNE = JSON.parse(readFileSync(join(RACINE, 'constantes.json'), 'utf8')).enLigne;
const BOITE = '^Tavolin$';
const FENETRE = '^Tavolin · Elvarin$';
const CHEMINS = ['/', '/elvarin-relances', '/absent', '/elvarin-relances/', '/?film'];

function empreinte(octets) {
  return { taille: octets.length, sha256: createHash('sha256').update(octets).digest('hex') };
}

async function reponses(port) {
  const vues = [];
  for (const chemin of CHEMINS) {
    const r = await fetch(`http://127.0.0.1:${port}${chemin}`);
    vues.push({
      chemin,
      statut: r.status,
      type: r.headers.get('content-type'),
      cache: r.headers.get('cache-control'),
      // Size and digest stand for the bytes: a mismatch then reads in two lines
      // instead of a diff of half a megabyte.
      ...empreinte(Buffer.from(await r.arrayBuffer())),
    });
  }
  return vues;
}

// The first port of the range on which a socket can listen right now.
async function premierPortLibre() {
  for (const port of PORTS) {
    const libre = await new Promise((r) => {
      const s = createServer();
      s.once('error', () => r(false));
      s.listen(port, '127.0.0.1', () => s.close(() => r(true)));
    });
    if (libre) return port;
  }
  return null;
}

describe('exécutable Windows sous Wine', () => {
  let wine;
  let linux;
  before(async () => {
    // What the Linux build serves, to be matched byte for byte.
    const hote = await demarrerHote();
    try {
      linux = await reponses(hote.port);
    } finally {
      await hote.arreter();
    }
    wine = await preparerWine();
  });
  after(async () => {
    await wine?.fermer();
  });

  describe('premier démarrage sans WebView2, puis second démarrage', () => {
    let premier;
    let port;
    let boiteMoteur;

    test('réclame le premier port libre et sert la page et la sonde comme la version Linux', async () => {
      for (const p of PORTS) assert.equal(await sonde(p), false, `un outil répond déjà sur ${p}`);
      const attendu = await premierPortLibre();
      premier = wine.lancer();
      port = await quand(async () => {
        for (const p of PORTS) if (await sonde(p)) return p;
        return null;
      }, 'la sonde du premier démarrage');
      assert.equal(port, attendu);
      assert.deepEqual(await reponses(port), linux);
    });

    test('montre la fenêtre vide puis la boîte du composant manquant', async () => {
      boiteMoteur = await nouvelleFenetre(BOITE, []);
      const [fenetre] = await fenetres(FENETRE);
      assert.ok(fenetre, 'la fenêtre « Tavolin · Elvarin »');
      // Without a window manager the X window is the client area: the frame and the
      // title bar are taken from the 1280 by 860 outer size, centred on the screen.
      const ecran = await tailleEcran();
      const g = await geometrie(fenetre);
      assert.equal(g.X + g.WIDTH / 2, ecran.largeur / 2);
      assert.ok(g.WIDTH < 1280 && g.WIDTH >= 1280 - 20, `largeur ${g.WIDTH}`);
      assert.ok(g.HEIGHT < 860 && g.HEIGHT >= 860 - 60, `hauteur ${g.HEIGHT}`);
      assert.ok(g.Y >= Math.floor((ecran.hauteur - 860) / 2) && g.Y + g.HEIGHT <= Math.floor((ecran.hauteur + 860) / 2));
      assert.deepEqual(wine.ouvertes(), []); // rien ne part avant que la boîte soit fermée
      // The profile folder is made under LOCALAPPDATA before the window.
      const utilisateurs = join(wine.env.WINEPREFIX, 'drive_c/users');
      const dossiers = readdirSync(utilisateurs).map((u) => join(utilisateurs, u, 'AppData/Local/Elvarin/Tavolin'));
      assert.equal(dossiers.filter((d) => existsSync(d)).length, 1);
    });

    test('un second démarrage trouve le premier par la sonde, le dit et sort avec 0', async () => {
      const second = wine.lancer();
      const boite = await nouvelleFenetre(BOITE, [boiteMoteur]);
      await valider(boite);
      assert.deepEqual(await second.fin, { code: 0, signal: null });
      assert.equal((await fenetres(FENETRE)).length, 1); // aucune seconde fenêtre
      assert.equal(await sonde(port), true); // le premier sert toujours
      assert.deepEqual(wine.ouvertes(), []);
    });

    test('le dossier tenu : un second démarrage le dit avant de sonder la plage', async (t) => {
      // The folder's lock speaks first: the free ports of the range, listened
      // on here, see no probe from this prefix (other copies of the tool may
      // start meanwhile and probe them).
      const dossier = readdirSync(join(wine.env.WINEPREFIX, 'drive_c/users'))
        .map((u) => join(wine.env.WINEPREFIX, 'drive_c/users', u, 'AppData/Local/Elvarin/Tavolin'))
        .find((d) => existsSync(d));
      assert.ok(existsSync(join(dossier, 'tavolin.verrou')), 'le fichier tavolin.verrou');
      const sondes = [];
      const ecouteurs = [];
      for (const p of PORTS.filter((p) => p !== port)) {
        const s = createServer((requete, r) => {
          if (wine.aOuvert(requete.socket.remotePort)) sondes.push(p);
          r.writeHead(404).end();
        });
        if (await new Promise((r) => s.once('error', () => r(false)).listen(p, '127.0.0.1', () => r(true)))) ecouteurs.push(s);
      }
      if (ecouteurs.length === 0) return t.skip('aucun port libre dans la plage');
      try {
        const second = wine.lancer();
        const boite = await nouvelleFenetre(BOITE, [boiteMoteur]);
        await valider(boite);
        assert.deepEqual(await second.fin, { code: 0, signal: null });
        assert.deepEqual(sondes, []);
        assert.equal((await fenetres(FENETRE)).length, 1);
      } finally {
        for (const s of ecouteurs) {
          s.closeAllConnections();
          s.close();
        }
      }
    });

    test("la boîte fermée, la version en ligne part au gestionnaire d'adresses, puis sortie avec 0", async () => {
      await valider(boiteMoteur);
      assert.deepEqual(await premier.fin, { code: 0, signal: null });
      assert.deepEqual(await quand(() => wine.ouvertes().length > 0 && wine.ouvertes(), 'l\'ouverture'), [EN_LIGNE]);
      assert.equal(await sonde(port), false);
    });
  });

  test("aucun port utilisable : message, puis la version en ligne s'ouvre, sortie avec 0", async (t) => {
    // Ten foreign programs hold the range and answer 404 to the probe.
    const serveurs = [];
    for (const p of PORTS) {
      const s = createServer((_, r) => r.writeHead(404).end());
      const pris = await new Promise((r) => {
        s.once('error', () => r(false));
        s.listen(p, '127.0.0.1', () => r(true));
      });
      if (!pris) {
        for (const autre of serveurs) autre.close();
        t.skip(`le port ${p} est déjà pris sur cette machine`);
        return;
      }
      serveurs.push(s);
    }
    try {
      const avant = wine.ouvertes().length;
      const lancement = wine.lancer();
      const boite = await nouvelleFenetre(BOITE, []);
      assert.deepEqual(await fenetres(FENETRE), []); // pas de fenêtre sans port
      await valider(boite);
      assert.deepEqual(await lancement.fin, { code: 0, signal: null });
      await quand(() => wine.ouvertes().length > avant, "l'ouverture");
      assert.deepEqual(wine.ouvertes().slice(avant), [EN_LIGNE]);
    } finally {
      for (const s of serveurs) {
        s.closeAllConnections();
        s.close();
      }
    }
  });
});
