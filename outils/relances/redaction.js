// Drafting of follow-up messages: a tradesperson's plain tone, three wordings per
// follow-up, the wording picked by a stable hash so a redraft keeps its words.
import { etat, CANAUX, jour, montantDe, aUnPdf } from './etat.js';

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

// The quote's own formula of address wins over the guess from the name; one
// that already greets ("Bonjour à toute l'équipe") is taken whole.
export function salutation(d) {
  const formule = typeof d.salutation === 'string' ? d.salutation.trim() : '';
  if (!formule) return bonjour(d.client);
  return /^bonjour(?![a-zà-ÿ])/i.test(formule) ? formule : 'Bonjour ' + formule;
}

// A spreadsheet's "civilité" column often holds the title alone ("Mme"): it
// greets the client by title and name. A cell holding an address or a number
// (a "contact" column of e-mails) is no formula of address.
export function formuleLue(valeur, client) {
  const v = String(valeur ?? '').trim();
  if (!v || v.includes('@') || /^[+\d\s().-]+$/.test(v)) return '';
  const bas = v.toLowerCase();
  if (TITRES.includes(bas) || ['m', 'mmes', 'mm.', 'messieurs', 'mesdames'].includes(bas)) {
    return client ? v + ' ' + String(client).trim() : v;
  }
  return v;
}

export const jourMois = (iso) => Elv.jourMois(iso);

export function canalDe(d) {
  if (Object.hasOwn(CANAUX, d.canal)) return d.canal;
  if (d.email) return 'email';
  if (d.tel) return 'whatsapp';
  return 'email';
}

// The settings' step for a follow-up number: the first, or the second for
// every later one.
export const etape = (n) => (n >= 2 ? 'r2' : 'r1');

const aContact = (d, canal) => Boolean(canal === 'email' ? d.email : d.tel);

// The step's channel when the settings name one and the quote can be reached
// by it; the quote's own otherwise.
export function canalPour(d, n, reglages = etat.reglages) {
  const canaux = reglages && typeof reglages.canaux === 'object' ? reglages.canaux : null;
  const c = canaux ? canaux[etape(n)] : null;
  return typeof c === 'string' && Object.hasOwn(CANAUX, c) && aContact(d, c) ? c : canalDe(d);
}

// Said in an e-mail whose quote has its PDF, which goes attached to it.
export const PIECE_JOINTE = 'Je vous remets le devis en pièce jointe.';
export const PHRASE_PIECE = PIECE_JOINTE;

// What a wording may hold in braces, with what the settings window says of each.
export const VARIABLES = {
  bonjour: "la formule d'appel (« Bonjour Mme Durand »)",
  client: 'le nom du client',
  numero: 'le numéro du devis',
  objet: "l'objet du devis",
  montant: 'le montant (« 2 480 € »)',
  date: "le jour d'envoi (« 2 octobre »)",
  jours: "les jours depuis l'envoi",
  signature: 'votre signature',
  piece: '« ' + PIECE_JOINTE + ' » par e-mail quand le devis a son PDF',
};

// The fields of one step: the e-mail's subject and text, and the short text
// of WhatsApp and SMS.
export const CHAMPS_MODELE = { sujet: "objet de l'e-mail", email: "texte de l'e-mail", court: 'texte court (WhatsApp, SMS)' };

// Why a wording cannot be used: an unclosed brace or an unknown variable,
// named; null when it can.
export function defautModele(texte) {
  const t = String(texte ?? '');
  for (let i = t.indexOf('{'); i !== -1; i = t.indexOf('{', i + 1)) {
    const m = /^\{([^{}\n]*)\}/.exec(t.slice(i));
    if (!m) return 'accolade non fermée dans « ' + t.slice(i, i + 16).split('\n')[0] + ' »';
    if (!Object.hasOwn(VARIABLES, m[1])) return 'variable inconnue {' + m[1] + '}';
  }
  return null;
}

// The user's wording of a step for a field, when there is a usable one. A
// stored one that does not read (a file edited by hand) gives way to the
// built-in wording rather than leave a brace in a message.
export function modeleUtilisateur(reglages, n, champ) {
  const modeles = reglages && typeof reglages.modeles === 'object' ? reglages.modeles : null;
  const pas = modeles && typeof modeles[etape(n)] === 'object' ? modeles[etape(n)] : null;
  const t = pas ? pas[champ] : null;
  if (typeof t !== 'string' || !t.trim() || defautModele(t) !== null) return null;
  return t;
}

// Replaces the first occurrence only, inserting the value literally ("$&" and
// the like in a name stay as they are).
const remplacer = (texte, marque, valeur) => texte.replace(marque, () => valeur);

const texte = (v) => (v == null ? '' : String(v));

// An empty {piece} takes its line with it when it stood alone on one, and the
// blank before it otherwise, so that no hole is left in the message.
function sansPieceVide(modele) {
  const lignes = modele.split('\n');
  const gardees = [];
  for (let i = 0; i < lignes.length; i++) {
    if (!/^[ \t]*\{piece\}[ \t]*$/.test(lignes[i])) gardees.push(lignes[i]);
    // Between two paragraphs: one empty line stays, not two.
    else if (gardees.length && gardees.at(-1) === '' && lignes[i + 1] === '') i++;
  }
  return gardees.join('\n').replace(/[ \t]*\{piece\}/g, '');
}

// The values of the variables for a quote, a follow-up and a channel.
export function valeurs(d, { canal, signature, J }) {
  return {
    bonjour: salutation(d),
    client: texte(d.client).trim(),
    numero: texte(d.numero).trim(),
    objet: texte(d.objet).trim(),
    montant: Elv.euros(montantDe(d), false),
    date: d.dateEnvoi ? jourMois(d.dateEnvoi) : '',
    jours: d.dateEnvoi ? String(Elv.ecartJours(d.dateEnvoi, J)) : '',
    signature: texte(signature).trim(),
    piece: canal === 'email' && aUnPdf(d) ? PIECE_JOINTE : '',
  };
}

// A user's wording: every variable filled in one sweep, so a value holding
// braces (a client "{client}") is inserted as it is and never read again.
export function remplir(modele, v) {
  const t = v.piece ? modele : sansPieceVide(modele);
  return t.replace(/\{([a-z]+)\}/g, (m, nom) => (Object.hasOwn(v, nom) ? v[nom] : m));
}

// The built-in wording, as it has always been drafted: the first occurrence of
// each placeholder, the subject in lower case inside its brackets.
function redigerProposee(d, n, v) {
  const liste = TOURNURES[n === 2 ? 1 : 0];
  let t = liste[Elv.hachage(d.id + ':' + n) % 3];
  let objet = v.objet;
  if (objet) objet = objet[0].toLowerCase() + objet.slice(1);
  t = remplacer(t, '{bonjour}', v.bonjour);
  t = remplacer(t, '{date}', v.date);
  t = remplacer(t, ' ({objet})', objet ? ' (' + objet + ')' : '');
  t = remplacer(t, '({objet})', objet ? '(' + objet + ')' : '');
  // The attachment's sentence: its own paragraph, before the closing one
  // (found before the signature, which may hold blank lines of its own).
  const fin = t.lastIndexOf('\n\n');
  if (v.piece && fin >= 0) t = t.slice(0, fin) + '\n\n' + v.piece + t.slice(fin);
  return remplacer(t, '{signature}', v.signature);
}

// The draft of follow-up n of quote d. `options`: the settings (the state's
// unless given: a restored record not yet in place), the channel (the step's,
// see canalPour) and the day it is drafted on. A text in place of the options
// is the signature, as older callers give it.
export function rediger(d, n, options = {}) {
  const o = typeof options === 'string' ? { reglages: { ...etat.reglages, signature: options } } : options;
  const reglages = o.reglages ?? etat.reglages;
  const canal = o.canal ?? canalPour(d, n, reglages);
  const v = valeurs(d, { canal, signature: reglages.signature, J: o.J ?? jour() });
  const perso = modeleUtilisateur(reglages, n, canal === 'email' ? 'email' : 'court');
  const t = perso ? remplir(perso, v) : redigerProposee(d, n, v);
  return Elv.typo(t).trim();
}

// The e-mail's subject: the user's for the step, or "Devis N : objet" as
// always. Like the built-in one it gets no typography.
export function sujet(d, n, reglages = etat.reglages) {
  const perso = modeleUtilisateur(reglages, n, 'sujet');
  if (!perso) return 'Devis ' + (d.numero ?? '') + ' : ' + (d.objet ?? '');
  return remplir(perso, valeurs(d, { canal: 'email', signature: reglages.signature, J: jour() })).replace(/\s+/g, ' ').trim();
}
