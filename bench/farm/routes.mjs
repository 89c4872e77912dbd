// The page routes as the interface declares them (read from its route table,
// so that a page added there is timed too).
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const table = readFileSync(fileURLToPath(new URL("../../interface/shell/boot/pageRoutes.tsx", import.meta.url)), "utf8");
export const pageRoutes = [...table.matchAll(/\broute\("([^"]+)"/g)].map((m) => m[1]);
