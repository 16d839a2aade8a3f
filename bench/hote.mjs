// The host's page server against its floor, a minimal C server built here
// (plancher-serveur.c: the same page read once, the same status line and
// headers, one thread per connection): the time from the process's start to
// the first byte of GET /, and the latency of GET / on a kept-alive
// connection. Every answer is read whole by its Content-Length and must carry
// the page's length. TOURS=n sets the number of starts of each (at least 5).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { EXECUTABLE, PORTS, RACINE, sonde } from '../tests/outils/hote.mjs';
import { centile, mediane } from './outils/mesures.mjs';

const TOURS = Math.max(5, Number(process.env.TOURS || 5));
const REQUETES = 500;
const CHAUFFE = 20; // the first answers of a connection warm up
const page = readFileSync(join(dirname(EXECUTABLE), 'page/index.html'));
const REQUETE = 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n';

const plancher = join(dirname(EXECUTABLE), 'plancher-serveur');
execFileSync('cc', ['-O2', '-Wall', '-Wextra', '-pthread', '-o', plancher, join(RACINE, 'bench/plancher-serveur.c')]);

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

// Reads whole answers off one connection, one per call: resolves with the
// time its first byte came and its body (kept only when `garder`). An answer
// without a Content-Length, or whose length is not the page's, is an error:
// its end could not be told, and the figure would not be the same work.
function lecteur(socket) {
  let tete = Buffer.alloc(0); // bytes received before the end of a head
  let reste = -1; // body bytes still due, or -1 while reading a head
  let corps = [];
  let attente = null;
  let premier = 0;
  const finir = (erreur, valeur) => {
    const a = attente;
    attente = null;
    if (erreur) a?.non(erreur);
    else a.ok(valeur);
  };
  const recevoir = (d) => {
    if (!attente) return finir(new Error('octets reçus sans demande'));
    if (!premier) premier = performance.now();
    if (reste < 0) {
      tete = tete.length ? Buffer.concat([tete, d]) : d;
      const fin = tete.indexOf('\r\n\r\n');
      if (fin < 0) return;
      const texte = tete.subarray(0, fin).toString('latin1');
      const longueur = /\r\ncontent-length: *(\d+)/i.exec(texte)?.[1];
      if (!texte.startsWith('HTTP/1.1 200 ') || Number(longueur) !== page.length) {
        return finir(new Error(`réponse inattendue (${page.length} octets attendus) :\n${texte}`));
      }
      reste = page.length;
      d = tete.subarray(fin + 4);
      tete = Buffer.alloc(0);
    }
    if (d.length > reste) return finir(new Error('octets au-delà de la longueur annoncée'));
    reste -= d.length;
    if (attente.garder) corps.push(d);
    if (reste > 0) return;
    const reponse = { premier, corps: attente.garder ? Buffer.concat(corps) : null };
    reste = -1;
    corps = [];
    premier = 0;
    finir(null, reponse);
  };
  socket.on('data', (d) => { if (d.length) recevoir(d); });
  socket.on('error', (e) => { if (attente) finir(e); });
  socket.on('close', () => { if (attente) finir(new Error('connexion fermée avant la fin de la réponse')); });
  return (garder = false) => new Promise((ok, non) => { attente = { ok, non, garder }; });
}

// Starts the server and asks for / until a connection is taken; returns the
// milliseconds from the spawn to the first byte of the whole answer.
async function premierOctet(commande, args, env, port) {
  const t0 = performance.now();
  const enfant = spawn(commande, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
  const fin = new Promise((r) => enfant.once('exit', r));
  try {
    for (;;) {
      if (enfant.exitCode !== null) throw new Error(`${commande} s'est arrêté avant de servir`);
      const s = connect({ port, host: '127.0.0.1' });
      const connecte = await new Promise((ok) => {
        s.once('error', () => ok(false));
        s.once('connect', () => ok(true));
      });
      if (connecte) {
        const reponse = lecteur(s)(true);
        s.write(REQUETE);
        const { premier, corps } = await reponse.finally(() => s.destroy());
        if (!corps.equals(page)) throw new Error(`${commande} n'a pas servi la page`);
        return { duree: premier - t0, enfant, fin };
      }
      s.destroy();
      await new Promise((r) => setImmediate(r));
    }
  } catch (e) {
    enfant.kill('SIGTERM');
    await fin;
    throw e;
  }
}

// The median latency of GET / on one kept-alive connection, from the request
// written to the answer's last byte read.
async function latence(port) {
  const s = connect({ port, host: '127.0.0.1' });
  await new Promise((ok, non) => { s.once('connect', ok); s.once('error', non); });
  const reponse = lecteur(s);
  const mesures = [];
  for (let i = 0; i < REQUETES + CHAUFFE; i++) {
    const t = performance.now();
    const r = reponse();
    s.write(REQUETE);
    await r;
    if (i >= CHAUFFE) mesures.push(performance.now() - t);
  }
  s.destroy();
  return mesures;
}

async function tour(lancer) {
  const port = await premierLibre();
  const { duree, enfant, fin } = await premierOctet(...lancer(port), port);
  try {
    return { demarrage: duree, latences: await latence(port) };
  } finally {
    enfant.kill('SIGTERM');
    await fin;
  }
}

// A running instance would make every start end at once ("already open").
const enCours = [];
for (const p of PORTS) if (await sonde(p)) enCours.push(p);
if (enCours.length) {
  console.log(`\nServeur de page : l'outil tourne déjà (port ${enCours.join(', ')}), pas de mesure.`);
  process.exit(0);
}

const home = mkdtempSync(join(tmpdir(), 'tavolin-banc-hote-'));
const hote = [];
const base = [];
try {
  // Alternated, so that a busy moment of the machine falls on both alike.
  for (let i = 0; i < TOURS; i++) {
    hote.push(await tour(() => [EXECUTABLE, [], { HOME: home, XDG_DATA_HOME: '' }]));
    base.push(await tour((port) => [plancher, [join(dirname(EXECUTABLE), 'page/index.html'), String(port)], {}]));
  }
} finally {
  rmSync(home, { recursive: true, force: true });
}

const ms = (x) => `${x < 10 ? x.toFixed(3) : x.toFixed(1)} ms`;
const ligne = (libelle, h, b) => {
  const rapport = h / b;
  console.log(`  ${libelle} : rapport ${rapport.toFixed(2)} (hôte ${ms(h)}, plancher C ${ms(b)})` +
    (rapport < 1 ? ' : plancher plus lent que l\'hôte, pas une figure' : ''));
};
const demarrage = (m) => mediane(m.map((t) => t.demarrage));
const latenceMediane = (m) => mediane(m.map((t) => mediane(t.latences)));
const p95 = (m) => centile(m.flatMap((t) => t.latences), 0.95);
console.log(`\nServeur de page (${page.length} octets), hôte / plancher C, médianes de ${TOURS} démarrages ;` +
  ` ${REQUETES} GET / sur une connexion gardée à chaque démarrage :`);
ligne('démarrage → 1er octet de GET /', demarrage(hote), demarrage(base));
ligne('GET / gardé, médiane', latenceMediane(hote), latenceMediane(base));
ligne('GET / gardé, p95', p95(hote), p95(base));
console.log(`  détail, démarrage : hôte ${hote.map((t) => ms(t.demarrage)).join(', ')} ;` +
  ` plancher ${base.map((t) => ms(t.demarrage)).join(', ')}`);
