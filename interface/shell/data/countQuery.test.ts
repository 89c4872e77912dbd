import { describe, expect, it } from "vitest";
import { withoutFinalOrderBy } from "./countQuery";

describe("counting without the final order", () => {
  it.each([
    ["SELECT * FROM t WHERE a = ? ORDER BY created_at DESC", "SELECT * FROM t WHERE a = ?"],
    ["select * from t order  by x, y", "select * from t"],
    ["SELECT * FROM t", "SELECT * FROM t"],
    // The order of a window or a subquery is not the statement's own.
    ["SELECT ROW_NUMBER() OVER (ORDER BY x) FROM t", "SELECT ROW_NUMBER() OVER (ORDER BY x) FROM t"],
    ["SELECT * FROM (SELECT * FROM t ORDER BY x) WHERE y = 1", "SELECT * FROM (SELECT * FROM t ORDER BY x) WHERE y = 1"],
    ["SELECT * FROM (SELECT * FROM t ORDER BY x) ORDER BY y", "SELECT * FROM (SELECT * FROM t ORDER BY x)"],
    // With a limit the order picks the rows; with a parameter the values would not fit.
    ["SELECT * FROM t ORDER BY x LIMIT 10", "SELECT * FROM t ORDER BY x LIMIT 10"],
    ["SELECT * FROM t ORDER BY x LIMIT 10 OFFSET 5", "SELECT * FROM t ORDER BY x LIMIT 10 OFFSET 5"],
    ["SELECT * FROM t ORDER BY CASE WHEN a = ? THEN 0 ELSE 1 END", "SELECT * FROM t ORDER BY CASE WHEN a = ? THEN 0 ELSE 1 END"],
    // Words inside texts, quoted names and comments are not keywords.
    ["SELECT 'ORDER BY' AS t FROM x", "SELECT 'ORDER BY' AS t FROM x"],
    ["SELECT * FROM x WHERE n = 'it''s' ORDER BY \"order by\"", "SELECT * FROM x WHERE n = 'it''s'"],
    ["SELECT * FROM x -- ORDER BY y\n", "SELECT * FROM x -- ORDER BY y\n"],
    ["SELECT * FROM x /* ORDER BY y */ ORDER BY [limit]", "SELECT * FROM x /* ORDER BY y */"],
    ["SELECT a FROM x UNION ALL SELECT a FROM y ORDER BY a", "SELECT a FROM x UNION ALL SELECT a FROM y"],
  ])("%s", (sql, expected) => {
    expect(withoutFinalOrderBy(sql)).toBe(expected);
  });
});
