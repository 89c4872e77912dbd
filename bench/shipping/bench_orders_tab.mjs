// Times the shipping page's orders tab over a real database of 100,000 orders,
// each with a label (some with an older one and an error one too): the first
// page, a later page, and one search by tracking number, all in SQL.
import { batchedInserts as rows, elapsedMs as ms, withInterfaceHost } from "../marketplaces/interfaceBench.mjs";

const ORDERS = Number(process.env.BENCH_ORDERS || 100_000);

await withInterfaceHost("shipping orders tab", async (load) => {
  const { transaction } = await load("/shell/data/db.ts");
  const { insertUser } = await load("/shell/testing/testDb.ts");
  const { pageShippingOrders } = await load("/marketplaces/shipping/shippingQueries.ts");
  const { getShippingCostReport } = await load("/marketplaces/shipping/shipping.ts");
  const user = await insertUser("bench-shipping");
  const day = (i) => new Date(Date.UTC(2025, 0, 1) + (i % 500) * 86_400_000).toISOString();
  const orders = Array.from({ length: ORDERS }, (_, i) => [`o-${i}`, user, `ZAM/${i}`, `Klient ${i % 997}`, 100 + (i % 50), day(i)]);
  await transaction(rows("orders", "id, user_id, order_number, customer_name, total_amount, created_at", orders));
  const carriers = ["inpost", "dpd", "dhl", "poczta_polska"];
  const labels = [];
  for (let i = 0; i < ORDERS; i++) {
    labels.push([`l-${i}`, user, `o-${i}`, carriers[i % 4], `TRK${i}`, 9.99, "created", day(i)]);
    if (i % 10 === 0) labels.push([`l-old-${i}`, user, `o-${i}`, "dpd", `OLD${i}`, 5, "created", "2024-12-31T00:00:00.000Z"]);
    if (i % 25 === 0) labels.push([`l-err-${i}`, user, `o-${i}`, "dhl", `ERR${i}`, 1, "error", day(i)]);
  }
  await transaction(rows("shipping_labels", "id, user_id, order_id, carrier, tracking_number, cost, status, created_at", labels));
  console.log(`  ${ORDERS} orders, ${labels.length} labels`);
  for (const [what, search, page] of [["first page of 50", "", 1], ["page 1000 of 50", "", 1000], ["search by tracking number", "trk4242", 1], ["search by customer", "klient 99", 1]]) {
    const t0 = process.hrtime.bigint();
    const result = await pageShippingOrders(user, search, page, 50);
    console.log(`  ${what}: ${ms(t0)} ms (${result.total} matching)`);
  }
  const t0 = process.hrtime.bigint();
  const report = await getShippingCostReport(user, { dateFrom: "2025-03-01", dateTo: "2025-03-31" });
  console.log(`  cost report over a month: ${ms(t0)} ms (${report.labelCount} labels)`);
});
