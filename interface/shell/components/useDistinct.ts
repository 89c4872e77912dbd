// Distinct values of one column of the account's rows, for suggestion lists.
import { useEffect, useState, type DependencyList } from "react";
import { query } from "../data";
import { useAuth } from "../auth";

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

/** Distinct non-empty values of `column` in the user's rows of `table`, sorted by the column. */
export async function loadDistinct(userId: string, table: string, column: string): Promise<string[]> {
  // Table and column are spliced into the statement: plain identifiers only.
  if (!IDENTIFIER.test(table)) throw new Error(`Invalid table name: ${table}`);
  if (!IDENTIFIER.test(column)) throw new Error(`Invalid column name: ${column}`);
  const rows = await query<{ value: unknown }>(
    `SELECT DISTINCT "${column}" AS value FROM "${table}" ` +
      `WHERE user_id = ? AND "${column}" IS NOT NULL AND TRIM(CAST("${column}" AS TEXT)) <> '' ` +
      `ORDER BY "${column}"`,
    [userId],
  );
  return rows.map((row) => String(row.value));
}

export function useDistinct(table: string, column: string, deps: DependencyList = []): string[] {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [values, setValues] = useState<string[]>([]);

  useEffect(() => {
    if (!userId) {
      setValues([]);
      return;
    }
    let live = true;
    loadDistinct(userId, table, column).then(
      (list) => live && setValues(list),
      (error: unknown) => {
        console.error("[useDistinct]", error);
        if (live) setValues([]);
      },
    );
    return () => {
      live = false;
    };
    // The caller's extra dependencies decide when the list is read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- they are the caller's list, passed through whole
  }, [userId, table, column, ...deps]);
  return values;
}
