// ESLint for every script of the project: the page's modules (outils/), which run
// in the browser, and the Node scripts, tests and benchmarks, whose functions
// handed to Playwright also run in the page. Rules that catch faults, not taste.
import js from '@eslint/js';
import globals from 'globals';

// The kit publishes this object as `window.Elv`; the tool's modules and the
// functions that tests and benchmarks run in the page read it.
const ELV = { Elv: 'readonly' };

export default [
  { ignores: ['node_modules/', 'build/', 'tests/artefacts/'] },
  js.configs.recommended,
  {
    files: ['**/*.{js,mjs}'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module' },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // `== null` is the house's one loose comparison: null or undefined.
      eqeqeq: ['error', 'always', { null: 'ignore' }],
      'no-unused-vars': ['error', { args: 'after-used', caughtErrors: 'none', ignoreRestSiblings: true }],
      // An empty catch is a deliberate "ignore this failure"; other empty blocks are slips.
      'no-empty': ['error', { allowEmptyCatch: true }],
      'no-implicit-globals': 'error',
      'no-undef': ['error', { typeof: true }],
      'no-var': 'error',
      'no-eval': 'error',
      'no-implied-eval': 'error',
      'no-new-func': 'error',
      'no-throw-literal': 'error',
      'no-self-compare': 'error',
      'no-template-curly-in-string': 'error',
      'no-unmodified-loop-condition': 'error',
      'no-unreachable-loop': 'error',
      'no-unused-expressions': ['error', { allowShortCircuit: true, allowTernary: true }],
      'no-constructor-return': 'error',
      'array-callback-return': 'error',
      'no-return-assign': 'error',
      'no-sequences': 'error',
      'no-useless-call': 'error',
      'no-use-before-define': ['error', { functions: false, classes: false, variables: true }],
      'prefer-promise-reject-errors': 'error',
    },
  },
  {
    // The kit and the public-version layer: browser code.
    files: ['outils/commun/**/*.js'],
    languageOptions: { globals: { ...globals.browser } },
  },
  {
    // The tool: browser code that reads the kit's object.
    files: ['outils/relances/**/*.js'],
    languageOptions: { globals: { ...globals.browser, ...ELV } },
  },
  {
    // Node programs whose callbacks given to Playwright run in the page.
    files: ['bench/**/*.mjs', 'scripts/**/*.mjs', 'tests/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser, ...ELV } },
  },
  {
    files: ['eslint.config.mjs'],
    languageOptions: { globals: { ...globals.node } },
  },
];
