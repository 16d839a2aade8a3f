// Where `make paquets` puts what a user installs, and the version they all carry.
import { execFile, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { RACINE } from '../outils/hote.mjs';

const executer = promisify(execFile);

export const VERSION = JSON.parse(readFileSync(join(RACINE, 'package.json'), 'utf8')).version;
// TAVOLIN_PAQUETS tests another build folder's packages.
export const PAQUETS = process.env.TAVOLIN_PAQUETS || join(RACINE, 'build/paquets');
export const ARCHITECTURE = execFileSync('dpkg', ['--print-architecture'], { encoding: 'utf8' }).trim();
export const PAQUET_DEB = join(PAQUETS, `elvarin-tavolin_${VERSION}_${ARCHITECTURE}.deb`);
export const SETUP = join(PAQUETS, `installer-tavolin-${VERSION}.exe`);
// The page that every build embeds and serves unchanged.
export const PAGE = readFileSync(join(RACINE, 'build/page/index.html'));

// Runs a command to its end; a failure status is a result, not an exception.
export async function lancer(commande, args, options = {}) {
  try {
    const { stdout, stderr } = await executer(commande, args, { maxBuffer: 64 << 20, ...options });
    return { code: 0, stdout, stderr };
  } catch (e) {
    if (typeof e.code !== 'number') throw e;
    return { code: e.code, stdout: e.stdout, stderr: e.stderr };
  }
}
