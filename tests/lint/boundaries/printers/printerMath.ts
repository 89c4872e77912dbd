import type { BulkResult } from "../shell/components/bulkResult";
import { invoke } from "../shell/host/host";
export const total = (r: BulkResult) => (invoke("app|version"), r.success + r.failed);
