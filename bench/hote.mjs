// The host's page server against a minimal static server on this machine (a
// Node script that reads the same page once and serves it from memory):
// the time from the process's start to the first byte of GET /, and the
// latency of GET / on a kept-alive connection. Figures and ratios only.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { EXECUTABLE, PORTS, sonde } from '../tests/outils/hote.mjs';
import { centile, mediane } from './outils/mesures.mjs';

const DEMARRAGES = Number(process.env.TOURS || 5);
const REQUETES = 500;
const page = join(dirname(EXECUTABLE), 'page/index.html');
const REQUETE = 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n';

const SERVEUR_MINIMAL = `
  const page = require('fs').readFileSync(process.argv[1]);
  require('http').createServer((q, r) => {
    r.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    r.end(page);
  }).listen(Number(process.argv[2]), '127.0.0.1');`;

const libre = (port) => new Promise((ok) => {
  const s = createServer();
  s.once('error', () => ok(false));
  s.listen({ port, host: '127.0.0.1', exclusive: true }, () => s.close(() => ok(true)));
});

// The port the executable will claim: the first of its range that is free.
async function premierLibre() {
  for (const p of PORTS) if (await libre(p)) return p;
  throw new Error('aucun port libre dans la plage de l\'outil');
}

// Reads whole answers off one connection, one per call.
function lecteur(socket) {
  let recu = Buffer.alloc(0);
  let attente = null;
  const essayer = () => {
    if (!attente) return;
    const fin = recu.indexOf('\r\n\r\n');
    if (fin < 0) return;
    const tete = recu.subarray(0, fin).toString('latin1');
    const longueur = Number(/\r\ncontent-length: *(\d+)/i.exec(tete)?.[1] ?? 0);
    if (recu.length < fin + 4 + longueur) return;
    recu = recu.subarray(fin + 4 + longueur);
    const ok = attente;
    attente = null;
    ok(longueur);
  };
  socket.on('data', (d) => { recu = Buffer.concat([recu, d]); essayer(); });
  return () => new Promise((ok) => { attente = ok; essayer(); });
}

// Starts the server and asks for / until a connection is taken; returns the
// milliseconds from the spawn to the first byte of the answer.
async function premierOctet(commande, args, env, port) {
  const t0 = performance.now();
  const enfant = spawn(commande, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  const fin = new Promise((r) => enfant.once('exit', r));
  for (;;) {
    if (enfant.exitCode !== null) throw new Error(`${commande} s'est arrêté avant de servir`);
    const duree = await new Promise((ok) => {
      const s = connect({ port, host: '127.0.0.1' });
      s.on('error', () => ok(null));
      s.once('connect', () => s.write(REQUETE));
      s.once('data', () => { ok(performance.now() - t0); s.destroy(); });
    });
    if (duree !== null) return { duree, enfant, fin };
    await new Promise((r) => setImmediate(r));
  }
}

async function latences(port) {
  const s = connect({ port, host: '127.0.0.1' });
  await new Promise((ok) => s.once('connect', ok));
  const reponse = lecteur(s);
  const mesures = [];
  for (let i = 0; i < REQUETES + 20; i++) {
    const t = performance.now();
    s.write(REQUETE);
    await reponse();
    if (i >= 20) mesures.push(performance.now() - t); // the first ones warm up
  }
  s.destroy();
  return mesures;
}


async function mesurer(nom, lancer) {
  const demarrages = [];
  let lat = [];
  for (let i = 0; i < DEMARRAGES; i++) {
    const port = await premierLibre();
    const { duree, enfant, fin } = await premierOctet(...lancer(port), port);
    demarrages.push(duree);
    if (i === 0) lat = await latences(port);
    enfant.kill('SIGTERM');
    await fin;
  }
  return { nom, demarrage: mediane(demarrages), latence: mediane(lat), p95: centile(lat, 0.95) };
}

// A running instance would make every start end at once ("already open").
const enCours = [];
for (const p of PORTS) if (await sonde(p)) enCours.push(p);
if (enCours.length) {
  console.log(`\nServeur de page : l'outil tourne déjà (port ${enCours.join(', ')}), pas de mesure.`);
  process.exit(0);
}

const home = mkdtempSync(join(tmpdir(), 'tavolin-banc-hote-'));
try {
  const hote = await mesurer('elvarin-tavolin', () => [EXECUTABLE, [], { HOME: home, XDG_DATA_HOME: '' }]);
  const minimal = await mesurer('serveur statique minimal (node)', (port) =>
    [process.execPath, ['-e', SERVEUR_MINIMAL, page, String(port)], {}]);
  const ms = (x) => `${x.toFixed(2)} ms`;
  console.log(`\nServeur de page : ${DEMARRAGES} démarrages, ${REQUETES} GET / sur une connexion gardée`);
  for (const r of [hote, minimal]) {
    console.log(`  ${r.nom.padEnd(34)} démarrage→1er octet ${ms(r.demarrage).padStart(10)}` +
      `   GET / médiane ${ms(r.latence).padStart(9)}  p95 ${ms(r.p95).padStart(9)}`);
  }
  console.log(`  rapport hôte / minimal : démarrage ${(hote.demarrage / minimal.demarrage).toFixed(2)}` +
    `, GET / ${(hote.latence / minimal.latence).toFixed(2)} (médiane), ${(hote.p95 / minimal.p95).toFixed(2)} (p95)`);
} finally {
  rmSync(home, { recursive: true, force: true });
}
