// Writes a C++ source that holds the page document's bytes, so the executable
// serves them from memory and needs no file beside it.
// Usage: node scripts/embarquer.mjs page.html sortie.cpp
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';

const [entree, sortie] = process.argv.slice(2);
const octets = readFileSync(entree);
const lignes = [];
for (let i = 0; i < octets.length; i += 32) {
  lignes.push(Array.from(octets.subarray(i, i + 32), (b) => '0x' + b.toString(16)).join(','));
}
const source = `// Generated from ${entree.split('/').pop()}: do not edit.
#include "page.hpp"

namespace {
const unsigned char OCTETS[] = {
${lignes.join(',\n')}
};
}

namespace tavolin {
std::string_view page() {
    return {reinterpret_cast<const char*>(OCTETS), ${octets.length}};
}
}
`;
mkdirSync(dirname(sortie), { recursive: true });
writeFileSync(sortie, source);
