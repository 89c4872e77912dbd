// Importing a slicer's stored profiles into `slicer_profiles` for one account.
// The profile files come from the slicer profile provider, passed in.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { parseProfile } from "./profileParsers";
import type { SlicerEntry } from "./slicerSearch";
import type { SlicerProfileFile } from "../../production/slicerProfileProvider";

export type { SlicerProfileFile };

export interface SlicerProfileProvider {
  listSlicerProfiles(slicerName: string): Promise<SlicerProfileFile[]>;
  readSlicerProfile(path: string): Promise<string>;
}

export interface ImportResult {
  imported: number;
  skipped: number;
  errors: string[];
  /** No profile files at all. */
  none: boolean;
}

async function knownNames(userId: string, type: string): Promise<Set<string>> {
  const rows = await query<{ name: string }>("SELECT name FROM slicer_profiles WHERE user_id = ? AND slicer_type = ?", [userId, type]);
  return new Set(rows.map((r) => r.name));
}

export async function importSlicerProfiles(
  userId: string | null,
  slicer: SlicerEntry,
  provider: SlicerProfileProvider,
  now: () => Date = () => new Date(),
): Promise<ImportResult> {
  if (!slicer.profileType) throw new Error(`Slicer "${slicer.name}" is not supported by the slicer_profiles schema yet`);
  if (!userId) throw new Error("No authenticated user — cannot import profiles");
  const files = await provider.listSlicerProfiles(slicer.name);
  if (files.length === 0) return { imported: 0, skipped: 0, errors: [], none: true };
  const names = await knownNames(userId, slicer.profileType);
  const duplicates = files.filter((f) => names.has(f.displayName)).length;
  if (duplicates === files.length) return { imported: 0, skipped: duplicates, errors: [], none: false };

  let imported = 0;
  let skipped = 0;
  const errors: string[] = [];
  for (const file of files) {
    if (names.has(file.displayName)) {
      skipped += 1;
      continue;
    }
    try {
      const text = await provider.readSlicerProfile(file.absolutePath);
      const at = now().toISOString();
      await execute(
        `INSERT INTO slicer_profiles (id, user_id, printer_id, name, slicer_type, file_path, is_default, parameters_json, created_at, updated_at)
         VALUES (?, ?, NULL, ?, ?, ?, 0, ?, ?, ?)`,
        [uuidv4(), userId, file.displayName, slicer.profileType, file.absolutePath, JSON.stringify(parseProfile(file.absolutePath, text)), at, at],
      );
      names.add(file.displayName);
      imported += 1;
    } catch (error) {
      errors.push(`${file.displayName}: ${String(error)}`);
      skipped += 1;
    }
  }
  return { imported, skipped, errors, none: false };
}
