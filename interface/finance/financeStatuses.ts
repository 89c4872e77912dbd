// Which documents the finance figures count. Revenue and the JPK_FA check
// count every issued sale: all but drafts, cancelled documents and the
// purchase invoices received from KSeF. Receivables also leave out what is
// settled: documents marked paid. Only invoices are receivables (their
// corrections are counted in them): a pro forma asks for a payment and its
// invoice is what is owed. An invoice without a due date is due at its issue date.
// The schema's open_receivables view holds the same receivable rule for the
// paged lists and their counts: a change here needs a migration changing it.
export const uncountedStatuses = ["draft", "cancelled", "received"] as const;
export const settledStatuses = ["paid", "invoiced"] as const;

const list = (values: readonly string[]) => values.map((v) => `'${v}'`).join(", ");

/** SQL expression on a documents alias: what an invoice comes to once its counted corrections are applied. */
export const owedGrossSql = (alias: string) => `(${alias}.total_gross + ${alias}.corrections_gross)`;

/** SQL condition on a documents alias: a counted sale. */
export const countedSql = (alias: string) => `${alias}.status NOT IN (${list(uncountedStatuses)})`;

/** SQL condition on a documents alias: a receivable (an issued invoice not marked paid), due date or none. */
export const receivableSql = (alias: string) =>
  `${alias}.doc_type = 'FV' AND ${alias}.status NOT IN (${list([...uncountedStatuses, ...settledStatuses])})`;

/** SQL expression on a documents alias: the date a receivable is due, its issue date when it names none. */
export const dueDateSql = (alias: string) => `COALESCE(NULLIF(${alias}.due_date, ''), ${alias}.issue_date, '')`;

/**
 * SQL condition on a documents alias: an invoice paid beyond what it comes to with its corrections,
 * whose excess the farm owes back (the terms of the schema's partial index of them).
 */
export const overpaidSql = (alias: string) =>
  `${alias}.doc_type = 'FV' AND ${countedSql(alias)} AND round(${alias}.paid_total * 100) > round((${alias}.total_gross + ${alias}.corrections_gross) * 100)`;

/**
 * SQL condition on a documents alias of an invoice: a payment can still be
 * registered against it, issued, not settled and not yet paid in full, due date or none.
 */
export const payableSql = (alias: string) =>
  `${alias}.status NOT IN (${list([...uncountedStatuses, ...settledStatuses])})
   AND round(${alias}.paid_total * 100) < round(${owedGrossSql(alias)} * 100)`;
