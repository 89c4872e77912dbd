// An import's report of the rows it left out, in the page's language. A field is named by the
// header the page's template gives it, as the user's sheet names it.
import type { ImportIssue, ImportSchema } from "./types";

type Translate = (key: string, params: Record<string, string | number>) => string;

/** The field's header in the language (Polish where the template has none of that language). */
function fieldHeader(schema: ImportSchema | null, key: string, language: string): string {
  const field = schema?.fields.find((f) => f.key === key);
  return field ? (language === "en" ? field.templateHeader.en : field.templateHeader.pl) : key;
}

/** One issue as a line; a row's refused cells are joined after its number. */
export function importIssueText(issue: ImportIssue, t: Translate, schema: ImportSchema | null = null, language = "en"): string {
  const params = typeof issue.params.field === "string" ? { ...issue.params, field: fieldHeader(schema, issue.params.field, language) } : issue.params;
  const cells = issue.parts?.map((part) => importIssueText(part, t, schema, language)).join("; ");
  return t(issue.key, cells === undefined ? params : { ...params, cells });
}
