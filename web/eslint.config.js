// SPDX-License-Identifier: GPL-3.0-or-later
// ESLint for the page's code, its tests and scripts: the recommended rules,
// camelCase for what the page's own modules define.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/**'] },
  js.configs.recommended,
  {
    files: ['src/**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module', globals: { ...globals.browser } },
    rules: {
      // engine.js keeps the worker wrapper's own names.
      camelcase: ['error', { properties: 'never', allow: ['^engine_'] }],
    },
  },
  {
    files: ['*.mjs', '*.js', 'test/**/*.mjs'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
  },
];
