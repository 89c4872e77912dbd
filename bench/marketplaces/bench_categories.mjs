// Times the category work over a real database: bulkCategorize over 10,000
// models with 30,000 tags, storing a 20,000-node tree in batches against node
// by node, and searchCategories over 60,000 cached rows.
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");

const MODELS = Number(process.env.BENCH_MODELS || 10_000);
const TAGS = Number(process.env.BENCH_TAGS || 30_000);
const TREE = Number(process.env.BENCH_TREE || 20_000);
const CACHED = Number(process.env.BENCH_CACHED || 60_000);
const SEARCHES = 50;

let seed = 7;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const WORDS = ["vase", "dragon", "figurka", "brelok", "organizer", "lamp", "helmet", "toy", "holder", "planter", "cookie cutter", "box", "gear", "hook", "stand"];
const word = () => WORDS[Math.floor(rand() * WORDS.length)];

const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

function tree(count, prefix) {
  return Array.from({ length: count }, (_, i) => {
    const level = i < 20 ? 0 : i < 400 ? 1 : 2;
    const parent = level === 0 ? null : `${prefix}${level === 1 ? i % 20 : 20 + (i % 380)}`;
    return { externalId: `${prefix}${i}`, parentId: parent, name: `${word()} ${i}`, fullPath: `Root > ${word()} ${i}`, level, isLeaf: level === 2 };
  });
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
try {
  const { hostAvailable, quorvaneBinary, startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  if (!hostAvailable()) {
    console.log(`marketplace categories: skipped (no binary at ${quorvaneBinary()})`);
  } else {
    const host = await startHeadlessHost();
    try {
      const { execute, transaction } = await server.ssrLoadModule("/shell/data/db.ts");
      const { insertUser } = await server.ssrLoadModule("/shell/testing/testDb.ts");
      const { bulkCategorize, seedDefaultRules } = await server.ssrLoadModule("/marketplaces/autoCategorizer.ts");
      const { upsertCategoryNodes, replaceCategoryCache } = await server.ssrLoadModule("/marketplaces/categoryStore.ts");
      const { searchCategories } = await server.ssrLoadModule("/marketplaces/categoryQueries.ts");
      console.log(`marketplace categories (real headless host, ${quorvaneBinary()})`);

      const user = await insertUser("bench-categories");
      await seedDefaultRules(user);
      const models = Array.from({ length: MODELS }, (_, i) => [`m-${i}`, user, `${word()} ${word()} ${i}`, rand() < 0.5 ? `A ${word()} for the desk` : null]);
      const tags = Array.from({ length: TAGS }, (_, i) => [`t-${i}`, user, `m-${i % MODELS}`, `${word()}-${Math.floor(i / MODELS)}`]);
      const rows = (table, columns, list) => {
        const out = [];
        for (let i = 0; i < list.length; i += 500) {
          const part = list.slice(i, i + 500);
          out.push({ sql: `INSERT INTO ${table} (${columns}) VALUES ${part.map((r) => `(${r.map(() => "?").join(", ")})`).join(", ")}`, params: part.flat() });
        }
        return out;
      };
      await transaction([...rows("models", "id, user_id, name, description", models), ...rows("model_tags", "id, user_id, model_id, tag", tags)]);
      let t0 = process.hrtime.bigint();
      const result = await bulkCategorize(user);
      const bulkMs = ms(t0);
      console.log(`  bulkCategorize: ${MODELS} models, ${TAGS} tags, 25 rules: ${bulkMs.toFixed(0)} ms (${((bulkMs * 1000) / MODELS).toFixed(0)} µs per model); ${result.categorized} categorized, ${result.skipped} skipped`);

      const nodes = tree(TREE, "b");
      t0 = process.hrtime.bigint();
      await replaceCategoryCache("ebay", "BENCH_BATCH", nodes);
      const batchedMs = ms(t0);
      t0 = process.hrtime.bigint();
      await upsertCategoryNodes("ebay", "BENCH_BATCH", nodes);
      const upsertMs = ms(t0);
      t0 = process.hrtime.bigint();
      for (const node of nodes) {
        await execute(
          `INSERT INTO marketplace_categories (id, platform, marketplace_id, external_id, parent_external_id, name, full_path, level, is_leaf, metadata_json, cached_at)
           VALUES (?, 'ebay', 'BENCH_SINGLE', ?, ?, ?, ?, ?, ?, NULL, datetime('now'))`,
          [`s-${node.externalId}`, node.externalId, node.parentId, node.name, node.fullPath, node.level, node.isLeaf ? 1 : 0],
        );
      }
      const singleMs = ms(t0);
      console.log(`  storing ${TREE} nodes: batched rewrite ${batchedMs.toFixed(0)} ms, batched upsert ${upsertMs.toFixed(0)} ms, node by node ${singleMs.toFixed(0)} ms (ratio ${(singleMs / batchedMs).toFixed(1)}x)`);

      await execute("DELETE FROM marketplace_categories");
      const cached = tree(CACHED, "c");
      await replaceCategoryCache("allegro", "default", cached);
      const texts = ["vase", "dra", "3d", "cookie cutter", "zzz"];
      for (const text of texts) await searchCategories("allegro", text);
      t0 = process.hrtime.bigint();
      for (let i = 0; i < SEARCHES; i++) await searchCategories("allegro", texts[i % texts.length]);
      console.log(`  searchCategories over ${CACHED} cached rows: ${(ms(t0) / SEARCHES).toFixed(1)} ms per call (${SEARCHES} calls, limit 50)`);
    } finally {
      await host.stop();
    }
  }
} finally {
  await server.close();
}
