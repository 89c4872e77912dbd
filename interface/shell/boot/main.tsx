// The page entry: the database asked for first, then the signed-in shell and
// its sign-in screens, whose scripts are evaluated while the database opens.
import { openDatabaseFirst } from "./openDatabaseFirst";

void openDatabaseFirst()
  .then(() => import("./Entry"))
  .catch((error: unknown) => console.error("[boot] the interface could not be loaded:", error));
