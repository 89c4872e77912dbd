// @vitest-environment jsdom
// The reorder settings while the filament's stored ones are still on their way: nothing is
// typed or saved that their arrival would overwrite, or that would put the defaults over them.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import type { FilamentListRow } from "../filaments";
import { ReorderDialog } from "./ReorderDialog";

type Stored = { min_weight_g: number; reorder_weight_g: number; lead_time_days: number; preferred_supplier_id: string | null };
const pending: { resolve(settings: Stored | null): void }[] = [];
const saved: Stored[] = [];
vi.mock("../../planning/analytics/reorderSettings", () => ({
  getReorderSettings: () => new Promise((resolve) => pending.push({ resolve })),
  saveReorderSettings: async (_account: string, _filament: string, settings: Stored) => void saved.push(settings),
}));
vi.mock("../stockRows", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../stockRows")>()),
  listContactChoices: async () => [],
}));

const filament = { id: "f-1", name: "PLA Czarny", weight_current_g: 500, weight_initial_g: 1000 } as unknown as FilamentListRow;
const field = <T extends Element>(selector: string) => document.querySelector(selector) as T;

beforeAll(() => initI18n("pl"));
afterEach(() => {
  cleanup();
  pending.length = 0;
  saved.length = 0;
});

describe("reorder settings before the stored ones arrive", () => {
  it("holds the fields and the save, then saves what is typed over what was stored", async () => {
    render(
      <ToastProvider>
        <ReorderDialog accountId="a-1" filament={filament} forecast={undefined} onClose={() => undefined} onDone={() => undefined} />
      </ToastProvider>,
    );
    const min = field<HTMLInputElement>("input[name=min_weight]");
    const save = field<HTMLButtonElement>("button[type=submit]");
    expect([min.disabled, save.disabled]).toEqual([true, true]);
    await act(async () => void fireEvent.submit(field("form")));
    expect(saved).toEqual([]);

    await act(async () => pending[0].resolve({ min_weight_g: 150, reorder_weight_g: 300, lead_time_days: 7, preferred_supplier_id: null }));
    expect([min.disabled, save.disabled, min.value]).toEqual([false, false, "150"]);
    fireEvent.change(min, { target: { value: "200" } });
    await act(async () => void fireEvent.submit(field("form")));
    expect(saved).toEqual([{ min_weight_g: 200, reorder_weight_g: 300, lead_time_days: 7, preferred_supplier_id: null }]);
  });
});
