// @vitest-environment jsdom
// The printer form while the printer's slicer and clear-bed G-code are still on their way:
// nothing can be chosen or saved that their arrival would overwrite or clear.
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

const printer = { id: "p-1", user_id: "a-1", name: "Voron", status: "free", nozzle_material: "brass" } as unknown as PrinterRow;

function dialog() {
  return (
    <ToastProvider>
      <PrinterDialog open accountId="a-1" editing={printer} obicoPrinterId={null} hasEndpoint brands={[]} models={[]} locations={[]} bedTypes={[]}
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
