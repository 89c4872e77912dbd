import type { BulkResult } from "../shell/components/BulkActionBar";
export const none = (): BulkResult => ({ success: 0, skipped: 0, failed: 0 });
