// Where the Windows build's executable is; TAVOLIN_EXE_WINDOWS tests another one.
import { join } from 'node:path';
import { RACINE } from '../outils/hote.mjs';

export const EXECUTABLE_WINDOWS =
  process.env.TAVOLIN_EXE_WINDOWS || join(RACINE, 'build/windows/elvarin-tavolin.exe');
