// @vitest-environment jsdom
// The printer form while the printer's slicer and clear-bed G-code are still on their way:
// nothing can be chosen or saved that their arrival would overwrite or clear; and the
// failure-detection printer, kept in the printer's endpoint, shows only what is stored.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import type { PrinterForm, PrinterRow } from "../register/printersQueries";
import { PrinterDialog } from "./PrinterDialog";

const pending: { resolve(extras: { defaultSlicer: string; clearBedGcode: string }): void }[] = [];
const saved: PrinterForm[] = [];
vi.mock("../register/printersQueries", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../register/printersQueries")>()),
  printerExtras: () => new Promise((resolve) => pending.push({ resolve })),
  savePrinter: async (_account: string, _editing: PrinterRow | null, form: PrinterForm) => void saved.push(form),
}));

const mappings: [string, string | null][] = [];
vi.mock("../failureDetection/obicoClient", async (importOriginal) => {
  const original = await importOriginal<typeof import("../failureDetection/obicoClient")>();
  return {
    ...original,
    getObicoConfig: async () => ({ server_url: "http://127.0.0.1:9", api_key: "k", polling_interval_s: 15, auto_pause_threshold: 0.9, enabled: true }),
    obicoClient: { ...original.obicoClient, listPrinters: async () => [{ id: 7, name: "Obico X1" }] },
    // The endpoint went while the dialog was open.
    savePrinterMapping: async (printerId: string, obicoId: string | null) => {
      mappings.push([printerId, obicoId]);
      throw new original.MappingNeedsEndpoint(printerId);
    },
  };
});

const printer = { id: "p-1", user_id: "a-1", name: "Voron", status: "free", nozzle_material: "brass" } as unknown as PrinterRow;

function dialog(hasEndpoint = true) {
  return (
    <ToastProvider>
      <PrinterDialog open accountId="a-1" editing={printer} obicoPrinterId={null} hasEndpoint={hasEndpoint} brands={[]} models={[]} locations={[]} bedTypes={[]}
        onClose={() => undefined} onSaved={() => undefined} onPictureChanged={() => undefined} />
    </ToastProvider>
  );
}

const field = <T extends Element>(selector: string) => document.querySelector(selector) as T;

beforeAll(() => initI18n("pl"));
afterEach(() => {
  cleanup();
  pending.length = 0;
  saved.length = 0;
  mappings.length = 0;
});

describe("printer dialog before the printer's extras arrive", () => {
  it("holds the slicer, the G-code and the save, then keeps what is chosen", async () => {
    render(dialog());
    const slicer = field<HTMLSelectElement>("select[name=default_slicer]");
    const gcode = field<HTMLTextAreaElement>("textarea[name=clear_bed_gcode]");
    const save = field<HTMLButtonElement>("button[type=submit]");
    expect([slicer.disabled, gcode.disabled, save.disabled]).toEqual([true, true, true]);
    // A save sent anyway (Enter in a field) writes nothing: it would clear the stored slicer.
    fireEvent.submit(field("form"));
    expect(saved).toEqual([]);

    await act(async () => pending[0].resolve({ defaultSlicer: "orcaslicer", clearBedGcode: "G28" }));
    expect([slicer.disabled, gcode.disabled, save.disabled]).toEqual([false, false, false]);
    expect([slicer.value, gcode.value]).toEqual(["orcaslicer", "G28"]);
    fireEvent.change(slicer, { target: { value: "prusaslicer" } });
    await act(async () => void fireEvent.submit(field("form")));
    expect(saved.map((f) => [f.default_slicer, f.clear_bed_gcode])).toEqual([["prusaslicer", "G28"]]);
  });
});

describe("printer dialog's failure-detection printer", () => {
  it("is not offered to a printer without a connection, and says why", () => {
    render(dialog(false));
    const choice = field<HTMLSelectElement>("select[name=obico_printer_id]");
    expect(choice.disabled).toBe(true);
    expect(document.getElementById(choice.getAttribute("aria-describedby") ?? "")?.textContent).toMatch(/^Drukarkę w wykrywaniu błędów zapisuje się przy połączeniu drukarki/);
  });

  it("goes back to what is stored when the mapping is refused, with the refusal in the interface's language", async () => {
    render(dialog());
    await act(async () => pending[0].resolve({ defaultSlicer: "", clearBedGcode: "" }));
    await act(async () => void fireEvent.click(document.querySelector(".fleet-actions button") as HTMLButtonElement));
    const choice = field<HTMLSelectElement>("select[name=obico_printer_id]");
    await act(async () => void fireEvent.change(choice, { target: { value: "7" } }));
    expect(mappings).toEqual([["p-1", "7"]]);
    expect(choice.value).toBe("");
    expect(document.querySelector("[data-testid=toast]")?.textContent).toMatch(/^Drukarkę w wykrywaniu błędów zapisuje się/);
  });
});
