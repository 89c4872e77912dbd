import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { precompressPlugin } from "./scripts/precompress.mjs";
import { preloadShellPlugin } from "./scripts/preloadShell.mjs";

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
