// A loopback server that serves a copy of the page beside an offline worker,
// for what the host never serves (it answers 404 for "sw.js").
import { createServer } from 'node:http';

export async function serveurEssai(page) {
  const etat = { page, travailleur: null };
  const serveur = createServer((req, res) => {
    const chemin = new URL(req.url, 'http://127.0.0.1').pathname;
    if (chemin === '/') {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
      res.end(etat.page);
    } else if (chemin === '/sw.js' && etat.travailleur) {
      res.writeHead(200, { 'content-type': 'text/javascript', 'cache-control': 'no-store' });
      res.end(etat.travailleur);
    } else {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('absent');
    }
  });
  await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
  etat.url = `http://127.0.0.1:${serveur.address().port}/`;
  etat.fermer = () => new Promise((ok) => {
    serveur.closeAllConnections();
    serveur.close(ok);
  });
  return etat;
}
