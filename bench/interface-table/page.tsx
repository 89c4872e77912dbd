// Bench page: the data table over 100,000 generated rows (a virtual list).
// Copied into a temporary folder and built by run.mjs; INTERFACE is replaced there.
import { createRoot } from "react-dom/client";
import { initI18n } from "INTERFACE/shell/i18n/i18n";
import { ToastProvider } from "INTERFACE/shell/notices/ToastProvider";
import { DataTable, type Column } from "INTERFACE/shell/table";

type Spool = { id: string; name: string; material: string; weight: number; price: number; bought: string };

declare global {
  interface Window { __ready?: number; __rows?: number; __genMs?: number; __start?: number }
}

window.__start = performance.now();
const count = Number(new URLSearchParams(location.search).get("rows") ?? 100_000);
const t0 = performance.now();
const materials = ["PLA", "PETG", "ASA", "ABS", "TPU"];
const rows: Spool[] = Array.from({ length: count }, (_, i) => ({
  id: `s${i}`,
  name: `Spool ${i}`,
  material: materials[i % materials.length],
  weight: 1000 - (i % 1000),
  price: 50 + (i % 97) / 2,
  bought: `2026-${String((i % 12) + 1).padStart(2, "0")}-${String((i % 28) + 1).padStart(2, "0")}`,
}));
window.__genMs = performance.now() - t0;

const columns: Column<Spool>[] = [
  { key: "id", header: "Id" },
  { key: "name", header: "Name" },
  { key: "material", header: "Material" },
  { key: "weight", header: "Weight (g)" },
  { key: "price", header: "Price" },
  { key: "bought", header: "Bought" },
];

initI18n("en");
createRoot(document.getElementById("root")!).render(
  <ToastProvider>
    <DataTable<Spool> columns={columns} rows={rows} rowKey={(r) => r.id} pageSize={count} virtualHeight={720} />
  </ToastProvider>,
);
// Two frames after the first render the table has been painted.
requestAnimationFrame(() => requestAnimationFrame(() => {
  window.__ready = performance.now();
  window.__rows = document.querySelectorAll("tbody tr[data-index]").length;
}));
