import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { precompressPlugin } from "./scripts/precompress.mjs";
import { preloadShellPlugin } from "./scripts/preloadShell.mjs";

/** The chunk of a subsystem's dictionary files ("<subsystem>/i18n/<language>.json"); the shell's load with the entry. */
function dictionaryChunk(moduleId: string): string | null {
  const subsystem = /\/([^/]+)\/i18n\/[a-z]{2}\.json$/.exec(moduleId)?.[1];
  return subsystem && subsystem !== "shell" ? `texts-${subsystem}` : null;
}

// The interface is served from the executable's embedded assets, so every
// path is relative and the build is one folder (dist/).
export default defineConfig({
  base: "./",
  // Brotli and gzip copies of the text files, served to browsers that accept them; the shell
  // that the entry loads once it has asked for the database is fetched with the page.
  plugins: [react(), preloadShellPlugin(), precompressPlugin()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    chunkSizeWarningLimit: 2000,
    rolldownOptions: {
      output: {
        // A subsystem's three dictionaries arrive together anyway (see textLoader.ts): one file
        // for the three, so a page's first visit waits for a third of the fetches.
        codeSplitting: { groups: [{ name: dictionaryChunk }] },
      },
    },
  },
  test: {
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
    setupFiles: ["shell/testing/allTexts.ts", "shell/testing/waitDeadline.ts"],
    // Most of a file's time is spent waiting on its host process: even on two
    // cores two files at a time keep the processors busy.
    maxWorkers: Math.max(2, availableParallelism() - 1),
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
