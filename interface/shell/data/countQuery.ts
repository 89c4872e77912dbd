// The row count of a SELECT without its final ORDER BY: the order does not
// change how many rows there are, and SQLite then counts through an index
// instead of sorting every row first.

/** Index of each top-level (outside brackets, strings and comments) word in the text, upper-cased. */
function topLevelWords(sql: string): { word: string; at: number }[] {
  const words: { word: string; at: number }[] = [];
  let depth = 0;
  for (let i = 0; i < sql.length; ) {
    const c = sql[i];
    if (c === "'" || c === '"' || c === "`") {
      const close = c;
      i++;
      while (i < sql.length) {
        if (sql[i] === close) {
          if (sql[i + 1] === close) i += 2; // a doubled quote is part of the text
          else break;
        } else i++;
      }
      i++;
    } else if (c === "[") {
      const end = sql.indexOf("]", i);
      i = end < 0 ? sql.length : end + 1;
    } else if (c === "-" && sql[i + 1] === "-") {
      const end = sql.indexOf("\n", i);
      i = end < 0 ? sql.length : end + 1;
    } else if (c === "/" && sql[i + 1] === "*") {
      const end = sql.indexOf("*/", i + 2);
      i = end < 0 ? sql.length : end + 2;
    } else if (c === "(") {
      depth++;
      i++;
    } else if (c === ")") {
      depth--;
      i++;
    } else if (/[A-Za-z_]/.test(c)) {
      let j = i;
      while (j < sql.length && /[A-Za-z0-9_$]/.test(sql[j])) j++;
      if (depth === 0) words.push({ word: sql.slice(i, j).toUpperCase(), at: i });
      i = j;
    } else if (c === "?" && depth === 0) {
      words.push({ word: "?", at: i });
      i++;
    } else i++;
  }
  return words;
}

/**
 * The statement with a final top-level ORDER BY cut off, when that changes
 * nothing but the order: not when a LIMIT or OFFSET follows it (the order then
 * picks the rows) or when it holds a parameter (the values would no longer fit).
 */
export function withoutFinalOrderBy(sql: string): string {
  const words = topLevelWords(sql);
  let orderAt = -1;
  for (let k = words.length - 2; k >= 0; k--) {
    if (words[k].word === "ORDER" && words[k + 1].word === "BY") {
      orderAt = k;
      break;
    }
  }
  if (orderAt < 0) return sql;
  const tail = words.slice(orderAt + 2);
  if (tail.some((w) => w.word === "LIMIT" || w.word === "OFFSET" || w.word === "?")) return sql;
  return sql.slice(0, words[orderAt].at).trimEnd();
}
