// The host's text collations for the tools that open its database with better-sqlite3 (the
// browser suites' helpers, the bench seeders): the schema indexes text in them, so a write into
// those tables fails on a connection without them. The host builds them beside its executable.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** The loadable extension built with the host: quorvane_collations.so beside QUORVANE_BIN. */
export const COLLATIONS_EXTENSION = join(dirname(process.env.QUORVANE_BIN || join(root, "build/src/quorvane")), "quorvane_collations.so");

/** better-sqlite3's Database, each connection of which holds the host's collations. */
export function withTextCollations(Database) {
  return class extends Database {
    constructor(...args) {
      super(...args);
      this.loadExtension(COLLATIONS_EXTENSION);
    }
  };
}
