import preact from '@preact/preset-vite';
import { type Plugin, build } from 'vite';
import { defineConfig } from 'vitest/config';

// One small script built alone into one immediately invoked function, as its code.
async function classicScript(root: string, entry: string, name: string, define: Record<string, string> = {}): Promise<string> {
  const built = await build({
    root,
    configFile: false,
    logLevel: 'warn',
    publicDir: false,
    define,
    build: {
      lib: { entry, formats: ['iife'], name, fileName: () => `${name}.js` },
      write: false,
      minify: true,
      sourcemap: false,
      target: 'es2022',
      reportCompressedSize: false,
    },
  });
  const outputs = Array.isArray(built) ? built : [built];
  const chunk = outputs.flatMap((output) => ('output' in output ? output.output : [])).find((file) => file.type === 'chunk');
  if (chunk === undefined) throw new Error(`${entry} was not built`);
  return chunk.code;
}

// The page's early script (src/early-reads), which sends the page's first reads before the page's own script
// is compiled and puts Home as the page last drew it into the document: built alone into one small classic
// script, emitted under "assets/" with a content-hashed name like every other file, and loaded by index.html
// at the end of its body in place of the module script, whose address it is given and which it loads itself.
// It is a script of the page's own origin, as the page's policy asks of every script. Beside it the worker
// it starts to load the engine's locale data (early-reads/format-warm.ts), a classic script of its own whose
// name the early script is built with.
function earlyScript(): Plugin {
  let root = '.';
  let emitted = '';
  return {
    name: 'norvane-early-script',
    apply: 'build',
    enforce: 'post',
    configResolved(config) {
      root = config.root;
    },
    async buildStart() {
      const worker = await classicScript(root, 'src/early-reads/format-warm.worker.ts', 'formatWarm');
      const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(worker)));
      const hash = Array.from(digest.subarray(0, 4), (byte) => byte.toString(16).padStart(2, '0')).join('');
      const workerName = `assets/format-warm-${hash}.js`;
      this.emitFile({ type: 'asset', fileName: workerName, source: worker });
      const early = await classicScript(root, 'src/early-reads/early-reads.entry.ts', 'earlyReads', {
        __NORVANE_FORMAT_WARM__: JSON.stringify(`/${workerName}`),
      });
      emitted = this.emitFile({ type: 'asset', name: 'early-reads.js', source: early });
    },
    generateBundle(_options, bundle) {
      const page = bundle['index.html'];
      const moduleScript = /\s*<script type="module"[^>]*\ssrc="([^"]+)"[^>]*><\/script>/;
      const found = page?.type === 'asset' && typeof page.source === 'string' ? moduleScript.exec(page.source) : null;
      if (page?.type !== 'asset' || typeof page.source !== 'string' || found === null || !page.source.includes('</body>')) {
        throw new Error('index.html has no module script for the early script to load');
      }
      const early = `<script src="/${this.getFileName(emitted)}" data-page-script="${found[1]}"></script>`;
      page.source = page.source.replace(found[0], '').replace('</body>', `  ${early}\n  </body>`);
    },
  };
}

// The page is served from the desktop's own asset table: every file under "assets/" with a content-hashed
// name (the early script, the first module script, and a chunk for each area fetched when the area is first
// opened), the styles in one file of their own, no module preload polyfill injected into the page, no source
// maps, and absolute paths so that a reload on a deep route still finds them.
export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [preact({ prerender: { enabled: false } }), earlyScript()],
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
