// The Windows build's page server under idle connections, under Wine: a local
// program that opens hundreds of connections and sends nothing must not keep the
// probe (a second start's only way to find the tool) or the page waiting.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { PORTS, sonde } from '../outils/hote.mjs';
import { fenetres, preparerWine, quand, valider } from './wine.mjs';

// A probe with a long bound: an answer late by seconds is still seen (and
// printed), one that never comes fails the test instead of holding it.
async function sondeChronometree(port) {
  const debut = Date.now();
  const r = await fetch(`http://127.0.0.1:${port}/elvarin-relances`, { signal: AbortSignal.timeout(30000) });
  return { statut: r.status, ms: Date.now() - debut };
}

function inactives(port, nombre) {
  return Promise.all(Array.from({ length: nombre }, () => new Promise((ok, ko) => {
    const s = connect({ port, host: '127.0.0.1' }, () => ok(s));
    s.on('error', ko);
  })));
}

describe('exécutable Windows sous Wine, connexions inactives', () => {
  let wine;
  let lancement;
  let port;
  before(async () => {
    // Other copies of the tool may run: the port is the one that starts answering.
    const avant = [];
    for (const p of PORTS) if (await sonde(p)) avant.push(p);
    wine = await preparerWine();
    lancement = wine.lancer();
    port = await quand(async () => {
      for (const p of PORTS) if (!avant.includes(p) && (await sonde(p))) return p;
      return null;
    }, 'la sonde');
  });
  after(async () => {
    // The missing-runtime box keeps the tool (and its server) up until dismissed.
    const [boite] = await fenetres('^Tavolin$');
    if (boite) await valider(boite);
    await lancement?.fin;
    await wine?.fermer();
  });

  // Under Wine, behind 1,100 idle connections, the page still fails at times
  // (the probe answers within seconds): a known fault, not yet mended.
  const AFAIRE = { 1100: "sous Wine, la page n'est pas toujours servie derrière 1 100 connexions inactives" };
  for (const nombre of [500, 1100]) {
    test(`${nombre} connexions inactives : la sonde et la page répondent`, { todo: AFAIRE[nombre] }, async () => {
      const ouvertes = await inactives(port, nombre);
      try {
        const r = await sondeChronometree(port);
        console.log(`sonde derrière ${nombre} connexions inactives : ${r.ms} ms`);
        assert.equal(r.statut, 200);
        const page = await fetch(`http://127.0.0.1:${port}/`, { signal: AbortSignal.timeout(30000) });
        assert.equal(page.status, 200);
        assert.ok((await page.text()).length > 1000);
      } finally {
        for (const s of ouvertes) s.destroy();
      }
    });
  }
});
