// Where the printer clouds are reached and the two texts the token cipher's
// key is made from. All are rows of integrations_config (service
// "printer_clouds"); a missing or empty row means the built-in default, so
// tokens stored under the defaults keep opening.
import { query } from "../../shell/data/db";

export const CLOUD_SETTINGS_SERVICE = "printer_clouds";

export const CLOUD_SETTING_DEFAULTS = {
  bambu_api: "https://api.bambulab.com/v1",
  prusa_connect_api: "https://connect.prusa3d.com/app",
  anycubic_account_api: "https://cloud-universe.anycubic.com/api",
  anycubic_printer_api: "https://cloud-platform.anycubic.com/api",
  token_salt: "ember-pickwick-h9-thrums",
  token_seed: "copper-lanterns-quiet-orbits-7318",
} as const;

export type CloudSettingKey = keyof typeof CLOUD_SETTING_DEFAULTS;
export type CloudApi = Extract<CloudSettingKey, `${string}_api`>;

export async function cloudSetting(key: CloudSettingKey): Promise<string> {
  const rows = await query<{ config_value: string }>(
    "SELECT config_value FROM integrations_config WHERE service_name = ? AND config_key = ?",
    [CLOUD_SETTINGS_SERVICE, key],
  );
  const value = rows[0]?.config_value ?? "";
  return value === "" ? CLOUD_SETTING_DEFAULTS[key] : value;
}

/** A cloud's base address without trailing "/"; only http(s) addresses are used. */
export async function cloudApiBase(api: CloudApi): Promise<string> {
  const value = (await cloudSetting(api)).trim().replace(/\/+$/, "");
  if (!/^https?:\/\/[^\s/?#]+(\/[^\s?#]*)?$/.test(value)) throw new Error(`Printer cloud address "${api}" is not an http(s) address`);
  return value;
}
