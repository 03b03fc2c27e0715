import preact from '@preact/preset-vite';
import { defineConfig } from 'vitest/config';

// The page is served from the desktop's own asset table: every file under "assets/" with a content-hashed
// name (the first script, and a chunk for each area fetched when the area is first opened), the styles in
// one file of their own, no module preload polyfill injected into the page, no source maps, and absolute
// paths so that a reload on a deep route still finds them.
export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [preact({ prerender: { enabled: false } })],
  build: {
    assetsDir: 'assets',
    cssCodeSplit: false,
    manifest: false,
    sourcemap: false,
    modulePreload: { polyfill: false },
    target: 'es2022',
    reportCompressedSize: false,
  },
  // The page's own folder, and the desktop's sources, which a test reads for the codes they name.
  server: { fs: { allow: ['.', '../apps', '../libs'] } },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    setupFiles: ['src/testing/all-texts.ts'],
    // Beside the native tests a test's own work may take seconds: a test fails on what it checks, not on
    // Vitest's five seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
