// The Windows build's page server under idle connections, under Wine: a local
// program that opens hundreds of connections and sends nothing must not keep the
// probe (a second start's only way to find the tool) or the page waiting, nor
// make the tool grow a thread (and its stack) for each; nor may readers that
// never read hold their answers for good.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { get } from 'node:http';
import { connect } from 'node:net';
import { attendre, fenetres, preparerWine, quand, valider } from './wine.mjs';

// A request on a connection of its own, as a second start's probe or a page
// load makes it: a pooled connection from an earlier case may be one of the
// idle ones that gave way. A long bound: an answer late by seconds is still seen
// (and printed), one that never comes fails the test instead of holding it.
function obtenir(port, chemin) {
  const debut = Date.now();
  return new Promise((ok, ko) => {
    const requete = get({ host: '127.0.0.1', port, path: chemin, agent: false, timeout: 30000 }, (r) => {
      const morceaux = [];
      r.on('data', (m) => morceaux.push(m));
      r.on('end', () => ok({ statut: r.statusCode, taille: Buffer.concat(morceaux).length, ms: Date.now() - debut }));
      r.on('error', ko);
    });
    requete.on('timeout', () => requete.destroy(new Error(`${chemin} : pas de réponse en 30 s`)));
    requete.on('error', ko);
  });
}

function inactives(port, nombre) {
  return Promise.all(Array.from({ length: nombre }, () => new Promise((ok, ko) => {
    const s = connect({ port, host: '127.0.0.1' }, () => ok(s));
    s.on('error', ko);
  })));
}

// Asks for the page `fois` times and reads nothing: the answers stall in the
// socket once the buffers are full. Resolves with what came once reading
// resumes: the bytes, and whether the server had ended the connection.
function muette(port, fois) {
  return new Promise((ok, ko) => {
    const s = connect({ port, host: '127.0.0.1' }, () => {
      s.pause();
      s.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'.repeat(fois));
      ok({
        s,
        lire() {
          return new Promise((fin) => {
            let octets = 0;
            // Still open 30 s after every byte came: the server kept it.
            let garde;
            const veiller = () => {
              clearTimeout(garde);
              garde = setTimeout(() => fin({ octets, finie: false }), 30000);
            };
            s.on('data', (m) => {
              octets += m.length;
              veiller();
            });
            const finir = () => {
              clearTimeout(garde);
              fin({ octets, finie: true });
            };
            s.once('end', finir);
            s.once('error', finir);
            veiller();
            s.resume();
          });
        },
      });
    });
    s.on('error', ko);
  });
}

describe('exécutable Windows sous Wine, connexions inactives', () => {
  let wine;
  let lancement;
  let port;
  before(async () => {
    wine = await preparerWine();
    lancement = wine.lancer();
    // Other copies of the tool may start meanwhile: the port is the one this
    // prefix's process listens on, once it answers.
    port = await quand(async () => {
      const p = wine.port();
      return p && (await obtenir(p, '/elvarin-relances').catch(() => null))?.statut === 200 ? p : null;
    }, 'la sonde');
  });
  after(async () => {
    // The missing-runtime box keeps the tool (and its server) up until dismissed;
    // on a busy machine it may still be on its way.
    const boite = lancement && await quand(async () => (await fenetres('^Tavolin$'))[0], 'la boîte « Tavolin »', 60000)
      .catch(() => null);
    if (boite) await valider(boite);
    await lancement?.fin;
    await wine?.fermer();
  });

  for (const nombre of [500, 1100]) {
    test(`${nombre} connexions inactives : la sonde et la page répondent`, async () => {
      const avant = wine.resident();
      const ouvertes = await inactives(port, nombre);
      try {
        const sonde = await obtenir(port, '/elvarin-relances');
        const page = await obtenir(port, '/');
        const pendant = wine.resident();
        console.log(`derrière ${nombre} connexions inactives : sonde ${sonde.ms} ms, page ${page.ms} ms, ` +
                    `résident ${avant} puis ${pendant} ko`);
        assert.equal(sonde.statut, 200);
        assert.equal(page.statut, 200);
        assert.ok(page.taille > 1000);
        // A thread per connection costs its stack: 1,100 of them passed 1 GB.
        assert.ok(pendant - avant < 100 * 1024, `résident passé de ${avant} à ${pendant} ko`);
      } finally {
        for (const s of ouvertes) s.destroy();
      }
    });
  }

  test("lecteurs qui ne lisent jamais : la sonde répond, et le délai d'écriture les ferme", async () => {
    const page = await obtenir(port, '/');
    const fois = 20; // far more than the socket buffers of a connection hold
    const muettes = await Promise.all(Array.from({ length: 20 }, () => muette(port, fois)));
    try {
      // Long enough for every answer to stall, then past the 10 s write time-out.
      await attendre(1000);
      const sonde = await obtenir(port, '/elvarin-relances');
      console.log(`sonde derrière 20 lecteurs muets : ${sonde.ms} ms`);
      assert.equal(sonde.statut, 200);
      await attendre(15000);
      for (const m of muettes) {
        const { octets, finie } = await m.lire();
        assert.ok(finie, 'la connexion est fermée par le serveur');
        assert.ok(octets < fois * page.taille, `${octets} octets reçus : toutes les réponses sont parties`);
      }
    } finally {
      for (const m of muettes) m.s.destroy();
    }
  });
});
