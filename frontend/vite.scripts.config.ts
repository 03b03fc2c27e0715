import { defineConfig } from 'vitest/config';

// The scripts the window shell injects into every page, each built alone into one self-contained
// immediately invoked function, `<mode>.js`, which the desktop embeds and wraps with its parameters:
//   vite build --config vite.scripts.config.ts --mode page-bridge|bridge-world|plugins --outDir DIR
export default defineConfig(({ mode }) => ({
  publicDir: false,
  build: {
    lib: { entry: `src/shell-scripts/${mode}.entry.ts`, formats: ['iife'], name: 'shellScript', fileName: () => `${mode}.js` },
    emptyOutDir: false,
    minify: false,
    sourcemap: false,
    target: 'es2022',
    reportCompressedSize: false,
  },
}));
