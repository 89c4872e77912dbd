// The audit log stores codes ("auth", "login_failed", "username"); the activity channel reads
// them out as words of the current language. A code no dictionary names is shown as stored.
import type { i18n as I18n } from "i18next";

export interface AuditWords {
  module(code: string): string;
  operation(code: string): string;
  field(code: string): string;
}

export function auditWords(i18n: Pick<I18n, "exists" | "t">): AuditWords {
  const first = (keys: string[], code: string) => {
    const key = keys.find((k) => i18n.exists(k));
    return key ? i18n.t(key) : code;
  };
  return {
    // Most modules that audit are catalog modules and read by their sidebar names.
    module: (code) => first([`auditLogPage.modules.${code}`, `modules.${code}.name`], code),
    operation: (code) => first([`auditLogPage.operations.${code}`], code),
    field: (code) => first([`auditLogPage.fields.${code}`], code),
  };
}
