// The page asks for the database before it evaluates the rest of its scripts:
// on a new home the schema is then made while they are fetched, evaluated and
// drawn, instead of after them. The page's own first statement waits for this
// same opening, and hears its failure the usual way.
import { getDb } from "../data/db";
import { hostClient } from "../host";
import { loadSession } from "../auth/session";
import { readAccountsEarly } from "../auth/accountList";

/** Resolves once the request has left (or cannot be sent): the rest may then keep the page busy. */
export async function openDatabaseFirst(): Promise<void> {
  try {
    void getDb().catch(() => {
      // The page's first statement opens the database again and reports why it cannot.
    });
    // Nobody signed in: the sign-in screens come first, and their list is read right behind.
    if (loadSession() === null) readAccountsEarly();
    // Over the bridge the request leaves only when the connection opens,
    // which needs the page idle for a moment; the window sends it at once.
    await hostClient().whenOpen();
  } catch (error) {
    // No host to reach: the page's first statement says so the usual way.
    console.error("[boot] the database could not be asked for before the page's scripts:", error);
  }
}
