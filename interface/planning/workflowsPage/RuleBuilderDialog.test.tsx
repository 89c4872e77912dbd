// @vitest-environment jsdom
// A stored rule with words and values the builder has no choice or field for opens
// showing them, not the lists' first entries.
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../shell/i18n";
import { RuleBuilderDialog } from "./RuleBuilderDialog";
import { formOfRule } from "./ruleForm";

beforeAll(() => initI18n("pl"));
afterEach(cleanup);

const chosen = (label: string) => (screen.getByLabelText(label) as HTMLSelectElement).selectedOptions[0]?.textContent;

describe("the rule builder opening a stored rule", () => {
  it("shows its trigger, action and severity words and what has no field", () => {
    const initial = formOfRule({
      id: "r", name: "Nowe zamowienie marketplace", enabled: true, maxRetries: 3,
      trigger: { type: "marketplace_order_imported", conditions: { channel: "marketplace" } },
      actions: [{ type: "create_notification", params: { message: "m", severity: "urgent", category: "orders" } }, { type: "custom", params: {} }],
    });
    render(<RuleBuilderDialog initial={initial} editing onClose={() => undefined} onSave={async () => undefined} />);
    expect([chosen("GDY"), chosen("WTEDY"), chosen("Waga")]).toEqual(["Zamówienie z platformy", "Utwórz powiadomienie", "urgent"]);
    expect([...screen.getByRole("dialog").querySelectorAll("p")].map((p) => p.textContent)).toEqual([
      'Pozostałe warunki (zachowane): channel = "marketplace"',
      'Pozostałe parametry (zachowane): category = "orders"',
      "Kolejne akcje (zachowane): Własna",
    ]);
  });
});
