// @vitest-environment jsdom
// The order form while the page's data is still arriving: what was typed stays.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import type { VipData } from "../orders";
import { OrderDialog, type OrderDialogProps } from "./OrderDialog";

// The picker searches the account's contacts as the user types; here it finds one, a VIP.
vi.mock("../orders", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../orders")>()),
  searchContactRefs: async () => ({ choices: [{ id: "c-gold", name: "Złota Firma", vip: 1 }], newestOnly: null }),
}));

const tenPercent: VipData = { percent: 10 };

function dialog(vip: VipData) {
  const props: OrderDialogProps = {
    open: true, accountId: "a-1", editing: null, vip, canViewScoring: true, currencies: ["PLN"],
    onClose: () => undefined, onSaved: () => undefined,
  };
  return (
    <ToastProvider>
      <OrderDialog {...props} />
    </ToastProvider>
  );
}

beforeAll(() => initI18n("pl"));
afterEach(cleanup);

describe("order dialog", () => {
  it.each([
    { name: "the account's percent arriving after the contact was chosen", first: tenPercent, then: { percent: 20 }, final: "160,00" },
    { name: "the same percent loaded again", first: tenPercent, then: { ...tenPercent }, final: "180,00" },
  ])("keeps the typed order and shows the chosen VIP contact's discount with $name", async ({ first, then, final }) => {
    const view = render(dialog(first));
    await screen.findByRole("option", { name: "Złota Firma" });
    fireEvent.change(document.querySelector("select[name=contact_id]")!, { target: { value: "c-gold" } });
    fireEvent.change(document.querySelector("input[name=order_number]")!, { target: { value: "ZAM/1" } });
    fireEvent.change(document.querySelector("input[name=total_amount]")!, { target: { value: "200" } });
    view.rerender(dialog(then));
    expect((document.querySelector("select[name=contact_id]") as HTMLSelectElement).value).toBe("c-gold");
    expect((document.querySelector("input[name=order_number]") as HTMLInputElement).value).toBe("ZAM/1");
    expect(screen.getByTestId("vip-final").textContent).toContain(final);
    // Choosing the contact named the customer after it.
    expect((document.querySelector("input[name=customer_name]") as HTMLInputElement).value).toBe("Złota Firma");
  });

  it.each([
    ["input[name=order_number]", 300], ["input[name=customer_name]", 300],
    ["input[name=customer_contact]", 4000], ["textarea[name=notes]", 4000],
  ])("bounds what may be typed into %s to %i characters", (selector, bound) => {
    render(dialog(tenPercent));
    expect((document.querySelector(selector) as HTMLInputElement | HTMLTextAreaElement).maxLength).toBe(bound);
  });
});
