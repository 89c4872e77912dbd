// Times the marketplace order work over a real database: one import of 1,000
// orders against 100,000 already known, the unmapped-items tab over 100,000
// order items (first page and the tab's count), and the category picker's
// read, tree and search over a 20,000-node cache.
import { batchedInserts as rows, elapsedMs as ms, withInterfaceHost } from "./interfaceBench.mjs";

const KNOWN = Number(process.env.BENCH_KNOWN || 100_000);
const IMPORTED = Number(process.env.BENCH_IMPORTED || 1_000);
const ITEMS = Number(process.env.BENCH_ITEMS || 100_000);
const NODES = Number(process.env.BENCH_NODES || 20_000);

await withInterfaceHost("marketplace orders", async (load) => {
  const { transaction } = await load("/shell/data/db.ts");
  const { insertUser } = await load("/shell/testing/testDb.ts");
  const { importMarketplaceOrders } = await load("/marketplaces/orderImport.ts");
  const { pageUnmappedItems, countUnmappedItems } = await load("/marketplaces/marketplacePage/mappingsQueries.ts");
  const { upsertCategoryNodes, readCachedTree } = await load("/marketplaces/categoryStore.ts");
  const { buildCategoryTree, searchCategoryNodes } = await load("/marketplaces/newListing/categoryTree.ts");

  const user = await insertUser("bench-orders");
  const orders = Array.from({ length: KNOWN }, (_, i) => [`o-${i}`, user, "Klient", `E-${i}`, "allegro"]);
  await transaction(rows("orders", "id, user_id, customer_name, external_id, marketplace", orders));
  const items = Array.from({ length: ITEMS }, (_, i) => [`i-${i}`, `o-${i % KNOWN}`, `SKU-${i % 5000}`, `Produkt ${i}`, null]);
  await transaction(rows("order_items", "id, order_id, sku, description, model_id", items));

  const answer = Array.from({ length: IMPORTED }, (_, i) => ({
    externalId: `N-${i}`, marketplace: "allegro", customerName: "Nowy", total: 10, items: [{ sku: `SKU-${i}`, name: "Rzecz", quantity: 1, unitPrice: 10 }],
  }));
  let t0 = process.hrtime.bigint();
  const result = await importMarketplaceOrders("allegro", user, async () => answer);
  console.log(`  import of ${IMPORTED} new orders against ${KNOWN} known: ${ms(t0)} ms (${result.imported} imported)`);
  t0 = process.hrtime.bigint();
  const again = await importMarketplaceOrders("allegro", user, async () => answer);
  console.log(`  the same ${IMPORTED} again, all known: ${ms(t0)} ms (${again.skipped} skipped)`);

  t0 = process.hrtime.bigint();
  const page = await pageUnmappedItems(user, 1, 50);
  console.log(`  unmapped items, first page of 50 over ${page.total}: ${ms(t0)} ms`);
  t0 = process.hrtime.bigint();
  await countUnmappedItems(user);
  console.log(`  unmapped items, the tab's count: ${ms(t0)} ms`);

  const nodes = Array.from({ length: NODES }, (_, i) => {
    const level = i < 30 ? 0 : i < 1000 ? 1 : 2;
    const parentId = level === 0 ? null : `c-${level === 1 ? i % 30 : 30 + (i % 970)}`;
    return { externalId: `c-${i}`, parentId, name: `Kategoria ${i}`, fullPath: `Dom > Kategoria ${i}`, level, isLeaf: level === 2 };
  });
  await upsertCategoryNodes("allegro", "default", nodes);
  t0 = process.hrtime.bigint();
  const cached = await readCachedTree("allegro", "default");
  const read = ms(t0);
  t0 = process.hrtime.bigint();
  const { roots } = buildCategoryTree(cached);
  const built = ms(t0);
  t0 = process.hrtime.bigint();
  for (let i = 0; i < 20; i++) searchCategoryNodes(cached, `kategoria ${i}9`);
  console.log(`  picker over ${cached.length} nodes: read ${read} ms, tree (${roots.length} roots) ${built} ms, one search ${(Number(ms(t0)) / 20).toFixed(2)} ms`);
});
