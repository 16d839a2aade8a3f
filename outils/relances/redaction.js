// Drafting of follow-up messages: a tradesperson's plain tone, three wordings per
// follow-up, the wording picked by a stable hash so a redraft keeps its words.
import { etat, CANAUX, aUnPdf } from './etat.js';

export const TOURNURES = [
  [
    "{bonjour},\n\nJe reviens vers vous au sujet du devis envoyé le {date} ({objet}). Avez-vous eu le temps d'y jeter un œil ? Si quelque chose ne colle pas, le prix, le délai ou les matériaux, dites-le-moi : on peut l'ajuster.\n\nBonne journée,\n{signature}",
    "{bonjour},\n\nPetit message pour le devis du {date} ({objet}). Est-ce que tout est clair de votre côté ? Je peux passer revoir un détail sur place si besoin.\n\nÀ bientôt,\n{signature}",
    "{bonjour},\n\nJe voulais m'assurer que vous aviez bien reçu mon devis du {date} ({objet}). Je reste disponible pour en parler, au téléphone ou sur place.\n\nBien à vous,\n{signature}",
  ],
  [
    "{bonjour},\n\nJe me permets de revenir une dernière fois vers vous pour le devis du {date} ({objet}). Mon planning des prochaines semaines se remplit : si le projet tient toujours, un simple « oui » me suffit pour vous réserver une date. Et si vous avez fait un autre choix, aucun souci, dites-le-moi simplement.\n\nMerci,\n{signature}",
    "{bonjour},\n\nOù en êtes-vous de votre projet ({objet}) ? Mon devis du {date} tient toujours. Si vous préférez en parler de vive voix, répondez-moi avec un créneau qui vous arrange et je vous appelle.\n\n{signature}",
    "{bonjour},\n\nJe n'ai pas eu de retour sur le devis du {date} ({objet}), alors je me permets de revenir vers vous. Si le budget coince, on peut regarder ensemble une version plus simple. Sinon, pas de souci : dites-le-moi et je classe le dossier.\n\nBonne journée,\n{signature}",
  ],
];

// A title greets the person by the whole name; a company gets a plain "Bonjour".
const TITRES = ['m.', 'mme', 'mlle', 'mr', 'madame', 'monsieur', 'm et mme', 'm. et mme', 'docteur', 'dr'];
const SOCIETES = ['sci', 'sarl', 'sas', 'sasu', 'eurl', 'sa', 'ste', 'société', 'societe', 'cabinet',
  'boulangerie', 'restaurant', 'garage', 'mairie', 'association', 'syndic'];

function commencePar(bas, mots, suites) {
  return mots.some((m) => bas.startsWith(m) && (bas.length === m.length || suites.test(bas[m.length])));
}

export function bonjour(client) {
  const nom = client == null ? '' : String(client).trim();
  if (!nom) return 'Bonjour';
  const bas = nom.toLowerCase();
  if (commencePar(bas, TITRES, /[\s.]/)) return 'Bonjour ' + nom;
  if (commencePar(bas, SOCIETES, /\s/)) return 'Bonjour';
  return 'Bonjour ' + nom.split(/\s/)[0];
}

export function jourMois(iso) {
  const d = Elv.versDate(iso);
  const n = d.getDate();
  return (n === 1 ? '1er' : String(n)) + ' ' + Elv.MOIS[d.getMonth()];
}

export function canalDe(d) {
  if (Object.hasOwn(CANAUX, d.canal)) return d.canal;
  if (d.email) return 'email';
  if (d.tel) return 'whatsapp';
  return 'email';
}

// Said in an e-mail whose quote has its PDF, which goes attached to it.
export const PHRASE_PIECE = 'Je vous remets le devis en pièce jointe.';

export const phrasePiece = (d) => (aUnPdf(d) && canalDe(d) === 'email' ? PHRASE_PIECE : '');

// Replaces the first occurrence only, inserting the value literally ("$&" and
// the like in a name stay as they are).
const remplacer = (texte, marque, valeur) => texte.replace(marque, () => valeur);

// The signature is the state's unless given (a restored record not yet in place).
export function rediger(d, n, signature = etat.reglages.signature) {
  const liste = TOURNURES[n === 2 ? 1 : 0];
  const modele = liste[Elv.hachage(d.id + ':' + n) % 3];
  let objet = d.objet == null ? '' : String(d.objet).trim();
  if (objet) objet = objet[0].toLowerCase() + objet.slice(1);
  let t = remplacer(modele, '{bonjour}', bonjour(d.client));
  t = remplacer(t, '{date}', jourMois(d.dateEnvoi));
  t = remplacer(t, ' ({objet})', objet ? ' (' + objet + ')' : '');
  t = remplacer(t, '({objet})', objet ? '(' + objet + ')' : '');
  // Its own paragraph, before the closing one (found before the signature,
  // which may hold blank lines of its own).
  const piece = phrasePiece(d);
  const fin = t.lastIndexOf('\n\n');
  if (piece && fin >= 0) t = t.slice(0, fin) + '\n\n' + piece + t.slice(fin);
  t = remplacer(t, '{signature}', String(signature ?? '').trim());
  return Elv.typo(t).trim();
}
