export { logAudit, logAuditBulk, auditSettled, queryAuditLog } from "./auditLog";
export type { AuditFilter, AuditItem, AuditPage } from "./auditLog";
export type { AuditEntry, AuditOperation, ChangedField } from "./auditQueue";
