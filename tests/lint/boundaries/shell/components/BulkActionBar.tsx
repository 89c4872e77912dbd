import { useState } from "react";
export type { BulkResult } from "./bulkResult";
export const BulkActionBar = () => <span>{useState(0)[0]}</span>;
