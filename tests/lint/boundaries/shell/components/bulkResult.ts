export interface BulkResult { success: number; skipped: number; failed: number }
