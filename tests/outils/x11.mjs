// xdotool on the test display, for the end-to-end and Wine tests.
import { spawnSync } from 'node:child_process';

// Its output, or '' when it fails. A search walks every window on the display;
// one that another program closes meanwhile fails it with an X error, which is
// not "no such window" (a failure with nothing on stderr): ask again.
export function xdotool(...args) {
  for (let essai = 0; ; essai++) {
    const r = spawnSync('xdotool', args, { encoding: 'utf8' });
    if (r.status === 0) return r.stdout.trim();
    if (args[0] !== 'search' || !/X Error/.test(r.stderr) || essai === 50) return '';
  }
}

// X windows whose title matches the pattern (xdotool's regular expression).
export const chercherFenetres = (motif) => xdotool('search', '--name', motif).split('\n').filter(Boolean);
