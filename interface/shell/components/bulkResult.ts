// What a bulk action over selected rows reports: counted by outcome.
export interface BulkResult {
  success: number;
  skipped: number;
  failed: number;
}
