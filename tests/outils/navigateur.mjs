// Debian's Chromium driven by playwright-core, with the flags this machine needs.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// `profil`: a profile folder to open again (its storage as a browser left it),
// which the caller removes; by default a fresh one, removed on closing.
export async function lancerNavigateur({ profil: garde } = {}) {
  const profil = garde ?? mkdtempSync(join(tmpdir(), 'tavolin-chromium-'));
  const contexte = await chromium.launchPersistentContext(profil, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    locale: 'fr-FR',
    timezoneId: 'Europe/Paris',
    viewport: { width: 1280, height: 860 },
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  return {
    contexte,
    async fermer() {
      await contexte.close();
      if (!garde) rmSync(profil, { recursive: true, force: true, maxRetries: 10 });
    },
  };
}
