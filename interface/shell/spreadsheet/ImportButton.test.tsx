// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { AuthProvider } from "../auth/AuthProvider";
import { findAccount, sessionUserFromRow } from "../auth/accounts";
import { saveSession } from "../auth/session";
import { initI18n, setLanguage, t } from "../i18n/i18n";
import en from "../i18n/en.json";
import { ToastProvider } from "../notices/ToastProvider";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { countRows, insertUser } from "../testing/testDb";
import { whileDataLayerHeld } from "../data/db";
import { ImportButton } from "./ImportButton";
import type { NumberedRecord } from "./importRows";
import { modelsImportSchema } from "./schemas";

// Each row's SKU is its own: an import skips a model whose SKU the account already has.
const records = (...names: (string | null)[]): NumberedRecord[] =>
  names.map((name, i) => ({ rowNumber: i + 2, record: { Nazwa: name, SKU: `S${i}-${name ?? "unnamed"}` } }));

describe.skipIf(!hostAvailable())(`ImportButton (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  beforeAll(async () => {
    initI18n("en");
    host = await startHeadlessHost();
    me = await insertUser("button");
    saveSession(sessionUserFromRow((await findAccount(me))!));
  });
  afterAll(async () => host?.stop());
  afterEach(cleanup);

  async function press(pick: () => Promise<NumberedRecord[] | null>) {
    const onDone = vi.fn();
    render(
      <AuthProvider>
        <ToastProvider>
          <ImportButton schema={modelsImportSchema} onDone={onDone} importOptions={{ pick }} />
        </ToastProvider>
      </AuthProvider>,
    );
    const button = await screen.findByRole("button", { name: t("common.import") });
    fireEvent.click(button);
    return onDone;
  }
  const toast = async () => (await screen.findByTestId("toast")).className;

  it("stores the good rows and shows the summary as a success", async () => {
    const onDone = await press(async () => records("Vase", null, "Hook"));
    await waitFor(() => expect(onDone).toHaveBeenCalledWith({ inserted: 2, skipped: 1, errors: [{ key: "common.importMissingField", params: { row: 3, field: "name" } }] }));
    expect(screen.getByText("Imported: 2. Skipped: 1.")).toBeTruthy();
    expect([await toast(), await countRows("models", "user_id = ?", [me])]).toEqual(["toast toast-success", 2]);
  });

  // Each in the page's language, a field by its template's header.
  it.each([
    ["en", 'Imported: 0. Skipped: 4.\nRow 2: missing required field "Name"\nRow 3: missing required field "Name"\nRow 4: missing required field "Name"'],
    ["pl", "Zaimportowano: 0. Pominięto: 4.\nWiersz 2: brak wymaganego pola „Nazwa”\nWiersz 3: brak wymaganego pola „Nazwa”\nWiersz 4: brak wymaganego pola „Nazwa”"],
  ] as const)("lists the first three errors when nothing was stored (%s)", async (language, shown) => {
    setLanguage(language);
    try {
      const onDone = await press(async () => records(null, null, null, null));
      await waitFor(() => expect(onDone).toHaveBeenCalled());
      expect(await toast()).toBe("toast toast-error");
      expect(screen.getByTestId("toast").textContent).toBe(shown);
    } finally {
      setLanguage("en");
    }
  });

  it("shows how far the writing is while it runs, and Cancel writes nothing", async () => {
    // The data layer is held once the rows are read, so the import waits at its first
    // statement with its progress shown.
    let release!: () => void;
    let held!: Promise<void>;
    const onDone = await press(async () => {
      held = whileDataLayerHeld(() => new Promise<void>((r) => (release = r)));
      return records("Held A", "Held B");
    });
    try {
      const progress = (await screen.findByText("Writing rows: 0 of 2")).closest(".import-progress")!;
      expect(progress.getAttribute("role")).toBe("status");
      fireEvent.click(screen.getByRole("button", { name: en.common.cancel }));
    } finally {
      release();
      await held;
    }
    expect((await screen.findByTestId("toast")).textContent).toBe(en.common.importCancelled);
    await waitFor(() => expect(document.querySelector(".import-progress")).toBeNull());
    expect([onDone.mock.calls.length, await countRows("models", "user_id = ? AND name LIKE 'Held %'", [me])]).toEqual([0, 0]);
  });

  it("ends quietly on a cancelled dialog and shows a thrown failure", async () => {
    const onDone = await press(async () => null);
    await waitFor(() => expect(screen.getByRole("button", { name: en.common.import })).toBeTruthy());
    expect([onDone.mock.calls.length, screen.queryByTestId("toast")]).toEqual([0, null]);
    cleanup();
    await press(async () => {
      throw new Error("End of data reached (data length = 17, asked index = 30). Corrupted zip ?");
    });
    expect((await screen.findByTestId("toast")).textContent).toContain("Corrupted zip");
  });
});
