// Client secrets and tokens of marketplace accounts are kept sealed in the
// database; rows written before sealing existed still open as they are.
import { openSecret, sealSecret } from "../shell/secrets";

export async function sealAccountSecret(value: string | null): Promise<string | null> {
  return value === null || value === "" ? value : sealSecret(value);
}

export async function openAccountSecret(stored: string | null): Promise<string | null> {
  return stored === null || stored === "" ? stored : openSecret(stored);
}
