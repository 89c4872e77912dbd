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
