#!/usr/bin/env node
// Draws the launcher's module images (public/module-icons/*.png): a rounded
// tile in the colour of its area with a white emblem. Run again after changing
// the list; the output is the same on every run.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const SIZE = 128;
const SAMPLES = 4; // per axis, for smooth edges

// file name, top colour, bottom colour, emblem
const images = [
  ["01_dashboard_overview.png", "#8b5cf6", "#6366f1", "grid"],
  ["02_production.png", "#f59e0b", "#d97706", "gear"],
  ["03_print_queue.png", "#f59e0b", "#ea580c", "bars"],
  ["04_printer_fleet.png", "#ec4899", "#db2777", "box"],
  ["05_printer_monitoring.png", "#ec4899", "#be185d", "ring"],
  ["06_orders.png", "#10b981", "#059669", "bars"],
  ["07_customers.png", "#10b981", "#0d9488", "person"],
  ["08_warehouse.png", "#06b6d4", "#0891b2", "box"],
  ["09_stock_inventory.png", "#06b6d4", "#0e7490", "grid"],
  ["10_filament_materials.png", "#06b6d4", "#0284c7", "ring"],
  ["11_products_models.png", "#06b6d4", "#2563eb", "diamond"],
  ["12_costs_pricing.png", "#8b5cf6", "#7c3aed", "diamond"],
  ["13_sales_documents_invoices.png", "#10b981", "#047857", "bars"],
  ["14_marketplace_integrations.png", "#10b981", "#65a30d", "ring"],
  ["15_analytics_reports.png", "#8b5cf6", "#a855f7", "rising"],
  ["16_calendar_scheduler.png", "#f59e0b", "#b45309", "grid"],
  ["17_quality_control.png", "#f59e0b", "#ca8a04", "diamond"],
  ["18_maintenance_service.png", "#ec4899", "#e11d48", "gear"],
  ["19_ai_content_generation.png", "#6366f1", "#a855f7", "spark"],
  ["20_settings_administration.png", "#6366f1", "#4f46e5", "gear"],
  ["21_users_permissions.png", "#6366f1", "#4338ca", "person"],
  ["22_currency_fx_rates.png", "#8b5cf6", "#059669", "ring"],
  ["23_import_export.png", "#06b6d4", "#6366f1", "rising"],
  ["24_notifications_alerts.png", "#ff7a8d", "#e11d48", "spark"],
];

const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));

function insideRoundedSquare(x, y, left, top, size, radius) {
  const cx = Math.min(Math.max(x, left + radius), left + size - radius);
  const cy = Math.min(Math.max(y, top + radius), top + size - radius);
  return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2 && x >= left && x <= left + size && y >= top && y <= top + size;
}

const emblems = {
  grid: (x, y) => [0, 1].some((i) => [0, 1].some((j) => insideRoundedSquare(x, y, 36 + i * 30, 36 + j * 30, 24, 5))),
  gear: (x, y) => {
    const r = Math.hypot(x - 64, y - 64);
    const teeth = Math.cos(Math.atan2(y - 64, x - 64) * 8) > 0.3 ? 34 : 28;
    return r <= teeth && r >= 12;
  },
  bars: (x, y) => [0, 1, 2].some((i) => insideRoundedSquare(x, y, 34, 38 + i * 20, 60, 5) && y <= 38 + i * 20 + 11),
  box: (x, y) => insideRoundedSquare(x, y, 36, 36, 56, 8) && !insideRoundedSquare(x, y, 46, 50, 36, 4),
  ring: (x, y) => {
    const r = Math.hypot(x - 64, y - 64);
    return r <= 30 && r >= 18;
  },
  person: (x, y) => Math.hypot(x - 64, y - 48) <= 14 || (Math.hypot(x - 64, y - 96) <= 30 && y <= 92 && y >= 68),
  diamond: (x, y) => Math.abs(x - 64) + Math.abs(y - 64) <= 32,
  rising: (x, y) => [0, 1, 2].some((i) => x >= 34 + i * 22 && x <= 48 + i * 22 && y <= 94 && y >= 74 - i * 18),
  spark: (x, y) => {
    const dx = Math.abs(x - 64);
    const dy = Math.abs(y - 64);
    return Math.sqrt(dx) + Math.sqrt(dy) <= Math.sqrt(34);
  },
};

function draw(top, bottom, emblem) {
  const [a, b] = [rgb(top), rgb(bottom)];
  const inEmblem = emblems[emblem];
  const pixels = Buffer.alloc(SIZE * SIZE * 4);
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      let tile = 0;
      let mark = 0;
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const px = x + (sx + 0.5) / SAMPLES;
          const py = y + (sy + 0.5) / SAMPLES;
          if (!insideRoundedSquare(px, py, 4, 4, SIZE - 8, 28)) continue;
          tile++;
          if (inEmblem(px, py)) mark++;
        }
      }
      const n = SAMPLES * SAMPLES;
      const t = (x + y) / (2 * SIZE);
      const base = a.map((c, i) => c + (b[i] - c) * t);
      const w = tile === 0 ? 0 : (mark / tile) * 0.92;
      const o = (y * SIZE + x) * 4;
      for (let i = 0; i < 3; i++) pixels[o + i] = Math.round(base[i] * (1 - w) + 255 * w);
      pixels[o + 3] = Math.round((tile / n) * 255);
    }
  }
  return pixels;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(SIZE, 0);
  header.writeUInt32BE(SIZE, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const raw = Buffer.alloc(SIZE * (SIZE * 4 + 1));
  for (let y = 0; y < SIZE; y++) pixels.copy(raw, y * (SIZE * 4 + 1) + 1, y * SIZE * 4, (y + 1) * SIZE * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const out = join(dirname(fileURLToPath(import.meta.url)), "..", "public", "module-icons");
mkdirSync(out, { recursive: true });
for (const [file, top, bottom, emblem] of images) writeFileSync(join(out, file), png(draw(top, bottom, emblem)));
console.log(`${images.length} images in ${out}`);
