// @vitest-environment jsdom
// A picker searched in SQL as the user types says that it is reading, that a short text looked
// at the newest records only, and why a search failed, whose choices are gone then.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import type { FoundChoices } from "../data/textSearch";
import { SearchableSelect, type Choice } from "./SearchableSelect";

beforeAll(() => initI18n("en"));
afterEach(cleanup);

type Answer = Choice[] | FoundChoices<Choice> | Error;

function picker() {
  const pending: ((answer: Answer) => void)[] = [];
  const search = (_text: string) => new Promise<Choice[] | FoundChoices<Choice>>((resolve, reject) => {
    pending.push((answer) => (answer instanceof Error ? reject(answer) : resolve(answer)));
  });
  render(<SearchableSelect name="contact_id" label="Contacts" value="" search={search} onChange={() => undefined} />);
  const answer = (reply: Answer) => act(async () => pending[pending.length - 1](reply));
  const type = (text: string) => fireEvent.change(screen.getByLabelText("Contacts: Search"), { target: { value: text } });
  const status = () => screen.getByRole("status").textContent;
  const choices = () => screen.getAllByRole("option").slice(1).map((o) => o.textContent);
  return { answer, type, status, choices };
}

describe("a picker searched as the user types", () => {
  it.each([
    ["an answer of the whole table", [{ id: "1", name: "Anna" }], ["Anna"], ""],
    ["a short text that looked at the newest only", { choices: [{ id: "1", name: "Anna" }], newestOnly: 20_000 }, ["Anna"], "Searched the newest 20,000; type a third letter to search them all"],
    ["a search longer than the bound", { choices: [{ id: "2", name: "Bartek" }], newestOnly: null }, ["Bartek"], ""],
    ["a word too many hold, searched among the newest only", { choices: [{ id: "3", name: "Celina" }], newestOnly: 10_000, commonWord: true }, ["Celina"],
      "Many names hold this: searched the newest 10,000; type more of the name to search them all"],
    ["a database's refusal, never its own text", new Error("error returned from database: (code: 1) no such table: contacts"), [], "The list could not be read; try again"],
    ["a text the host could not read", new Error("bridge message is not JSON"), [], "A text holds a broken character (half of an emoji?); correct it and try again"],
  ] as const)("says it is reading, then: %s", async (_what, reply, shown, said) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      const p = picker();
      await p.answer([{ id: "9", name: "Earlier" }]);
      expect(p.choices()).toEqual(["Earlier"]);
      p.type("an");
      expect(p.status()).toBe("Reading…");
      await p.answer(reply as Answer);
      expect([p.choices(), p.status()]).toEqual([shown, said]);
    } finally {
      error.mockRestore();
    }
  });
});
