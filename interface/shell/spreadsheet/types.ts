export type FieldType = "string" | "number" | "date" | "enum";
export type CellValue = string | number | boolean | Date | null;
/** One sheet row keyed by its column header. */
export type SheetRecord = Record<string, CellValue>;

export interface ImportField {
  key: string;
  templateHeader: { pl: string; en: string };
  aliases: string[];
  type: FieldType;
  required?: boolean;
  default?: string | number;
  enumValues?: string[];
  /** For a "string" field whose text has a form of its own: the text key saying what it must be, when `accepts` refuses it. */
  form?: { accepts(text: string): boolean; refusal: string };
  /** Words (lower case) that stand for one of the enum's values, such as a page's translated status. */
  enumWords?: Record<string, string>;
  width?: number;
  /** Sample value of the template; a function for values that depend on the day. */
  example?: string | number | (() => string);
}

export interface ImportSchema {
  key: string;
  fields: ImportField[];
}

/**
 * What an import reports of a row it left out, as a text key and its values, so that the page
 * says it in its own language; `parts` are the row's refused cells.
 */
export interface ImportIssue {
  key: string;
  params: Record<string, string | number>;
  parts?: ImportIssue[];
}

export interface ImportResult {
  inserted: number;
  skipped: number;
  errors: ImportIssue[];
}
