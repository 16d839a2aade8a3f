// The tool's script: everything is defined by the imports; this starts it.
import { demarrer } from './demarrage.js';

demarrer();
