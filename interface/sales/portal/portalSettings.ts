// The customer-portal page's stored settings: the account's branding row, the
// four instant-quote settings, and the portal server with the branding it serves.
import { v4 as uuidv4 } from "uuid";
import { query, transaction } from "../../shell/data";
import { invoke } from "../../shell/host";
import { requireModuleLevel } from "../../shell/permissions";
import { parseFieldNumber } from "../settings/formNumbers";
import { readSettingsRow, writeSettingsColumns } from "../settings/settingsRow";
import { PORTAL_KEY } from "./instantQuote";

export interface PortalBrandingSettings {
  logoPath: string | null;
  primaryColor: string;
  companyName: string;
  contactEmail: string;
  contactPhone: string | null;
}

export const defaultPortalBranding = (): PortalBrandingSettings => ({ logoPath: null, primaryColor: "#5bc7c2", companyName: "", contactEmail: "", contactPhone: null });
export const MAX_LOGO_BYTES = 2 * 1024 * 1024;

export async function loadPortalBranding(userId: string): Promise<PortalBrandingSettings | null> {
  const [row] = await query("SELECT logo_path, primary_color, company_name, contact_email, contact_phone FROM portal_branding WHERE user_id = ? LIMIT 1", [userId]);
  if (!row) return null;
  return {
    logoPath: (row.logo_path as string | null) ?? null, primaryColor: String(row.primary_color ?? "#5bc7c2"),
    companyName: String(row.company_name ?? ""), contactEmail: String(row.contact_email ?? ""), contactPhone: (row.contact_phone as string | null) ?? null,
  };
}

/** One row per account: the missing row is made, then every value written, in one transaction. */
export async function savePortalBranding(userId: string, b: PortalBrandingSettings): Promise<void> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  const at = new Date().toISOString();
  await transaction([
    {
      sql: `INSERT INTO portal_branding (id, user_id, company_name, contact_email)
            SELECT ?, ?, '', '' WHERE NOT EXISTS (SELECT 1 FROM portal_branding WHERE user_id = ?)`,
      params: [uuidv4(), userId, userId],
    },
    {
      sql: `UPDATE portal_branding SET logo_path = ?, primary_color = ?, company_name = ?, contact_email = ?, contact_phone = ?, updated_at = ?
            WHERE user_id = ?`,
      params: [b.logoPath, b.primaryColor, b.companyName, b.contactEmail, b.contactPhone, at, userId],
    },
  ]);
}

export interface PortalQuoteConfig {
  enabled: boolean;
  markupPct: number;
  maxFileSizeMb: number;
  rateLimitPerHour: number;
}
export const defaultPortalQuoteConfig: PortalQuoteConfig = { enabled: true, markupPct: 15, maxFileSizeMb: 50, rateLimitPerHour: 10 };
export const PORTAL_CONFIG_BOUNDS = {
  markupPct: { min: 0, max: 200, whole: false },
  maxFileSizeMb: { min: 1, max: 200, whole: true },
  rateLimitPerHour: { min: 1, max: 100, whole: true },
} as const;

export async function loadPortalQuoteConfig(userId: string): Promise<PortalQuoteConfig | null> {
  const row = await readSettingsRow(userId);
  if (!row) return null;
  const n = (v: unknown, d: number) => (typeof v === "number" && Number.isFinite(v) ? v : d);
  return {
    enabled: row.portal_auto_quote_enabled === 1,
    markupPct: n(row.portal_markup_pct, 15), maxFileSizeMb: n(row.portal_max_file_size_mb, 50), rateLimitPerHour: n(row.portal_quote_rate_limit, 10),
  };
}

/** The key of the first field outside its bounds, or null; these bound uploads and the quote rate. */
export function portalConfigError(c: Record<keyof typeof PORTAL_CONFIG_BOUNDS, number | string>): string | null {
  for (const [key, b] of Object.entries(PORTAL_CONFIG_BOUNDS)) {
    const v = parseFieldNumber(c[key as keyof typeof PORTAL_CONFIG_BOUNDS]);
    if (v === null || v < b.min || v > b.max || (b.whole && !Number.isInteger(v))) return key;
  }
  return null;
}

export async function savePortalQuoteConfig(userId: string, c: PortalQuoteConfig): Promise<void> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  if (portalConfigError(c)) throw new Error("customerPortal.errors.configRange");
  await writeSettingsColumns(userId, {
    portal_auto_quote_enabled: c.enabled ? 1 : 0, portal_markup_pct: c.markupPct,
    portal_max_file_size_mb: c.maxFileSizeMb, portal_quote_rate_limit: c.rateLimitPerHour,
  });
}

/** What the portal serves as branding: the company name, the logo as its address, the primary colour. */
export function coreBranding(b: PortalBrandingSettings) {
  return { company_name: b.companyName, logo_url: b.logoPath, primary_color: b.primaryColor, accent_color: null, custom_css: null };
}

// The server outlives the page: its state is kept here, not in the page.
const server = { running: false, port: 47322 };
export const portalServerState = () => ({ ...server });

/** Only the texts of a taken address give the port message; other failures show as they are. */
export function isPortInUse(message: string): boolean {
  return /is in use|address already in use/i.test(message);
}
export const isUsablePort = (port: number) => Number.isInteger(port) && port >= 1024 && port <= 65535;

/** Starts (or restarts) the portal on the port and has it serve the account's saved branding. */
export async function startPortal(userId: string, port: number): Promise<void> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  if (!isUsablePort(port)) throw new Error("customerPortal.errors.portRange");
  try {
    await invoke("start_customer_portal", { port });
  } catch (error) {
    // a start replaces the running portal first, so after a failed one none runs
    server.running = false;
    throw error;
  }
  server.running = true;
  server.port = port;
  const saved = (await loadPortalBranding(userId)) ?? defaultPortalBranding();
  await invoke("set_portal_branding", { branding: coreBranding(saved) });
}

export async function stopPortal(userId: string): Promise<void> {
  await requireModuleLevel(userId, PORTAL_KEY, "edit");
  await invoke("stop_customer_portal", {});
  server.running = false;
}

/** After a branding save: the running portal serves the new branding at once. */
export async function pushBrandingIfRunning(b: PortalBrandingSettings): Promise<void> {
  if (server.running) await invoke("set_portal_branding", { branding: coreBranding(b) });
}
