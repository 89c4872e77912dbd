// The save of a form over a record that colleagues may edit at the same time.
// The form names the state its dialog read: only the columns it changes are
// written, each on the condition that it still holds what the dialog read. A
// colleague's change to another column stays; a change to one of the same
// columns refuses the save in words, with what is stored now.
import { execute, query, transaction, type ExecuteResult, type Row, type SqlValue, type TransactionStatement } from "./db";

/** How a column is named in the refusal, and (for stored words) how its value is. */
export type ColumnLabel = string | { label: string; value?: (stored: unknown) => string };

export interface EditedRowSave {
  /** A table of this code, never a name from outside. */
  table: string;
  id: string;
  /** The owning account: the row is written only as that account's. Null for tables without `user_id`. */
  accountId: string | null;
  /** The row as the dialog read it (every column of `next` among its own). */
  read: Row;
  /** The columns the form writes, with the values it writes. */
  next: Record<string, SqlValue>;
  /** The column that takes the time of the change, null for none. */
  stamp?: string | null;
  now?: Date;
  /** Dictionary keys naming the columns of `next` (a column without one is not listed in the refusal). */
  labels: Record<string, ColumnLabel>;
  /** The dictionary key of the refusal when the record is gone ("common.recordGone" otherwise). */
  gone?: string;
}

/** A save refused because a column it changes was changed by someone else since the dialog read it. */
export class ChangedMeanwhileError extends Error {
  constructor(
    /** The record as it is stored now. */
    readonly current: Row,
    /** The columns both changed, in the form's order. */
    readonly columns: string[],
    readonly labels: Record<string, ColumnLabel>,
  ) {
    super("common.changedMeanwhile");
    this.name = "ChangedMeanwhileError";
  }
}

export class RecordGoneError extends Error {
  constructor(key = "common.recordGone") {
    super(key);
    this.name = "RecordGoneError";
  }
}

const COLUMN = /^[A-Za-z_][A-Za-z0-9_]*$/;

function comparable(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "boolean") return value ? "1" : "0";
  return String(value);
}

/** Whether a stored value and a form's value are the same (1 and "1", true and 1 are). */
export function sameValue(a: unknown, b: unknown): boolean {
  return comparable(a) === comparable(b);
}

/** The columns of `next` whose values differ from `read`'s, in `next`'s order. */
export function changedColumns(read: Row, next: Record<string, SqlValue>): string[] {
  return Object.keys(next).filter((column) => !sameValue(read[column], next[column]));
}

async function storedRow(save: EditedRowSave): Promise<Row | undefined> {
  const owner = save.accountId === null ? "" : " AND user_id = ?";
  const params: SqlValue[] = save.accountId === null ? [save.id] : [save.id, save.accountId];
  return (await query(`SELECT * FROM ${save.table} WHERE id = ?${owner}`, params))[0];
}

/** The guarded UPDATE of what the form changed (null when it changed nothing), and those columns. */
export interface EditedRowWrite {
  statement: TransactionStatement | null;
  columns: string[];
}

/**
 * The statement that writes the columns the form changed, each on the condition that it still
 * holds what the dialog read; it changes one row, or none when the record was changed meanwhile
 * or is gone (`refusalOf` then says which). For saves that write more beside it in one transaction.
 */
export function editedRowWrite(save: EditedRowSave): EditedRowWrite {
  for (const column of [...Object.keys(save.next), save.stamp ?? "id"]) {
    if (!COLUMN.test(column)) throw new Error(`not a column name: ${column}`);
  }
  const columns = changedColumns(save.read, save.next);
  const unread = columns.filter((column) => !(column in save.read));
  if (unread.length > 0) throw new Error(`the dialog's row lacks the columns ${unread.join(", ")}`);
  if (columns.length === 0) return { statement: null, columns };
  const sets = columns.map((column) => `${column} = ?`);
  const values: SqlValue[] = columns.map((column) => save.next[column]);
  if (save.stamp) {
    sets.push(`${save.stamp} = ?`);
    values.push((save.now ?? new Date()).toISOString());
  }
  const guards = columns.map((column) => ` AND ${column} IS ?`).join("");
  const owner = save.accountId === null ? "" : " AND user_id = ?";
  const params: SqlValue[] = [
    ...values,
    save.id,
    ...(save.accountId === null ? [] : [save.accountId]),
    ...columns.map((column) => save.read[column] as SqlValue),
  ];
  return { statement: { sql: `UPDATE ${save.table} SET ${sets.join(", ")} WHERE id = ?${owner}${guards}`, params }, columns };
}

/** Why the guarded write changed no row: the record is gone, or which of `columns` were changed meanwhile. */
export async function refusalOf(save: EditedRowSave, columns: string[]): Promise<RecordGoneError | ChangedMeanwhileError> {
  const current = await storedRow(save);
  if (!current) return new RecordGoneError(save.gone);
  const both = columns.filter((column) => !sameValue(current[column], save.read[column]));
  return new ChangedMeanwhileError(current, both.length > 0 ? both : columns, save.labels);
}

/** The record exists as the account's (a save that changes nothing still says so when it is gone). */
export async function requireStoredRow(save: EditedRowSave): Promise<void> {
  if (!(await storedRow(save))) throw new RecordGoneError(save.gone);
}

/**
 * Writes the columns the form changed; gives them (none when nothing changed, after checking
 * that the record still exists). Throws `ChangedMeanwhileError` when one of them no longer holds
 * what the dialog read, `RecordGoneError` when the record is gone.
 */
export async function saveEditedRow(save: EditedRowSave): Promise<string[]> {
  const changed = changedColumns(save.read, save.next);
  // A row of another account, or one already deleted, is gone whatever the dialog held.
  if (changed.length === 0 || changed.some((column) => !(column in save.read))) await requireStoredRow(save);
  const { statement, columns } = editedRowWrite(save);
  if (!statement) return [];
  const result = await execute(statement.sql, statement.params ?? []);
  if (result.rowsAffected === 1) return columns;
  throw await refusalOf(save, columns);
}

/** What a save writes beside the record in the same transaction. */
export interface AroundEditedRow {
  before?: TransactionStatement[];
  after?: TransactionStatement[];
  /** Hears each of those statements' results (not the record's own write); throwing undoes the whole save. */
  check?: (statement: TransactionStatement, result: ExecuteResult) => void;
}

/**
 * `saveEditedRow` with statements before and after the record's write, all in one transaction:
 * a refused write undoes them too. The others run also when the form changed nothing of the record.
 */
export async function saveEditedRowWith(save: EditedRowSave, around: AroundEditedRow): Promise<string[]> {
  const write = editedRowWrite(save);
  if (!write.statement) await requireStoredRow(save);
  const own = write.statement ? [write.statement] : [];
  const statements = [...(around.before ?? []), ...own, ...(around.after ?? [])];
  if (statements.length === 0) return [];
  const stale = new Error("the record's write changed no row");
  try {
    await transaction(statements, (index, result) => {
      const statement = statements[index];
      if (statement !== write.statement) around.check?.(statement, result);
      else if (result.rowsAffected !== 1) throw stale;
    });
  } catch (error) {
    throw error === stale ? await refusalOf(save, write.columns) : error;
  }
  return write.columns;
}
