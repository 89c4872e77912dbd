import { useEffect, useState } from "react";
import { query } from "../data/db";
import { isKsefEnabled } from "../../finance/ksefStatus";

/**
 * On when e-invoicing is enabled for the account and its permission profile
 * gives "ksef" a level other than "none"; no profile, or any error, keeps it off.
 */
export async function readKsefFlag(userId: string): Promise<boolean> {
  if (!(await isKsefEnabled(userId))) return false;
  const rows = await query<{ access_level: string }>(
    "SELECT mp.access_level FROM module_permissions mp JOIN users u ON u.permission_profile_id = mp.profile_id " +
      "WHERE u.id = ? AND mp.module_key = 'ksef' LIMIT 1",
    [userId],
  );
  const level = rows[0]?.access_level;
  return level !== undefined && level !== "none";
}

/** The flag for the account, and whether its check has finished ("pending" until then). */
export function useKsefFlag(userId: string | null | undefined): { on: boolean; state: "pending" | "on" | "off" } {
  const [state, setState] = useState<"pending" | "on" | "off">("pending");
  useEffect(() => {
    let live = true;
    setState("pending");
    if (!userId) return;
    readKsefFlag(userId).then(
      (v) => live && setState(v ? "on" : "off"),
      () => live && setState("off"),
    );
    return () => {
      live = false;
    };
  }, [userId]);
  return { on: state === "on", state };
}
