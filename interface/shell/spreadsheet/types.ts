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
  /** For a "string" field whose text has a form of its own: what the text must be, in words, when `accepts` refuses it. */
  form?: { accepts(text: string): boolean; description: string };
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

export interface ImportResult {
  inserted: number;
  skipped: number;
  errors: string[];
}
