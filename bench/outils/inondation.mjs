// GET / on the page server while 1,100 idle connections hold it (the server
// limited to 1,024 open files), against the same request on a quiet server of
// the same build: the floor. Medians of several runs; figures only, never a
// verdict.
import { spawn } from 'node:child_process';
import { connect, createServer } from 'node:net';
import { join } from 'node:path';
import { RACINE } from '../../tests/outils/hote.mjs';

const SERVEUR = join(RACINE, 'build/tavolin-serveur-ligne');
const TOURS = Math.max(5, Number(process.env.TOURS || 7));
const PAR_TOUR = 20;
const INACTIVES = 1100;
const REQUETE = 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n';

const portLibre = () => new Promise((ok) => {
  const s = createServer();
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => ok(port));
  });
});

// One request on a fresh connection, read to the close: milliseconds, or null
// when the server closed without answering.
function requete(port) {
  return new Promise((ok) => {
    const debut = process.hrtime.bigint();
    let octets = 0;
    const s = connect(port, '127.0.0.1', () => s.write(REQUETE));
    s.on('data', (d) => { octets += d.length; });
    s.on('error', () => {});
    s.on('close', () => ok(octets > 0 ? Number(process.hrtime.bigint() - debut) / 1e6 : null));
  });
}

const mediane = (v) => {
  const t = [...v].sort((a, b) => a - b);
  return t.length % 2 ? t[(t.length - 1) / 2] : (t[t.length / 2 - 1] + t[t.length / 2]) / 2;
};

// One run: the median of a few requests.
async function tour(port, compte) {
  const temps = [];
  for (let i = 0; i < PAR_TOUR; i++) {
    const ms = await requete(port);
    if (ms === null) compte.sansReponse++;
    else temps.push(ms);
  }
  return mediane(temps);
}

async function lancer() {
  const port = await portLibre();
  const enfant = spawn('sh', ['-c', `ulimit -n 1024; exec "${SERVEUR}" ${port}`], { stdio: ['pipe', 'pipe', 'inherit'] });
  await new Promise((ok) => enfant.stdout.once('data', ok));
  return { port, enfant };
}

// Two servers of the same build, one left quiet (the floor), one flooded; their
// runs alternate so that the machine's load weighs on both alike.
const calme = await lancer();
const inonde = await lancer();

const inactives = [];
let fermeesParLeServeur = 0;
await Promise.all(Array.from({ length: INACTIVES }, () => new Promise((ok) => {
  const s = connect(inonde.port, '127.0.0.1', ok);
  s.on('error', () => ok());
  s.on('close', () => { fermeesParLeServeur++; });
  inactives.push(s);
})));
await new Promise((ok) => setTimeout(ok, 500));

const comptes = { calme: { sansReponse: 0 }, inonde: { sansReponse: 0 } };
const tours = { calme: [], inonde: [] };
for (let t = 0; t < TOURS; t++) {
  tours.calme.push(await tour(calme.port, comptes.calme));
  tours.inonde.push(await tour(inonde.port, comptes.inonde));
}
const fermees = fermeesParLeServeur;

for (const s of inactives) s.destroy();
for (const { enfant } of [calme, inonde]) {
  enfant.stdin.end();
  await new Promise((ok) => enfant.once('exit', ok));
}

const f = (x) => x.toFixed(2);
const msInonde = mediane(tours.inonde);
const msCalme = mediane(tours.calme);
console.log(`Serveur de la page, GET / (${TOURS} tours de ${PAR_TOUR} requêtes, médianes) :`);
console.log(`  sous ${INACTIVES} connexions inactives (1 024 fichiers au plus) : ${f(msInonde)} ms` +
  `  |  plancher, le même serveur au calme : ${f(msCalme)} ms  |  rapport ${f(msInonde / msCalme)}`);
console.log(`  requêtes restées sans réponse : ${comptes.inonde.sansReponse} sous l'inondation, ` +
  `${comptes.calme.sansReponse} au calme ; connexions inactives fermées pour faire place : ${fermees}`);
