// Writes a brotli (.br) and a gzip (.gz) copy beside every text file of the build
// that compression makes smaller, so the host serves compressed bytes without
// compressing anything at run time (the headless server picks what the browser accepts).
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const COMPRESSIBLE = /\.(js|mjs|css|html|json|svg|txt|map|xml)$/i;
const MIN_BYTES = 1024;
// A copy that saves less than this share is not worth the decoding.
const MIN_SAVING = 0.1;

function filesBelow(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesBelow(path) : [path];
  });
}

/** Compresses the text files below `dir`; returns the counts of bytes before and after (brotli). */
export function precompress(dir) {
  let before = 0;
  let after = 0;
  for (const path of filesBelow(dir)) {
    if (!COMPRESSIBLE.test(path)) continue;
    const bytes = readFileSync(path);
    if (bytes.length < MIN_BYTES) continue;
    const br = brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    const gz = gzipSync(bytes, { level: 9 });
    if (br.length > bytes.length * (1 - MIN_SAVING)) continue;
    writeFileSync(`${path}.br`, br);
    writeFileSync(`${path}.gz`, gz);
    before += bytes.length;
    after += br.length;
  }
  return { before, after };
}

/** The build step: runs once the bundle is written. */
export function precompressPlugin() {
  let outDir = "dist";
  return {
    name: "quorvane-precompress",
    apply: "build",
    configResolved(config) {
      outDir = config.build.outDir.startsWith("/") ? config.build.outDir : join(config.root, config.build.outDir);
    },
    closeBundle() {
      precompress(outDir);
    },
  };
}
