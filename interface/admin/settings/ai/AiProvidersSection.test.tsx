// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { initI18n, setLanguage } from "../../../shell/i18n";
import { ToastProvider } from "../../../shell/notices/ToastProvider";
import { getSecret } from "../../../shell/host/secret";
import { getDefaultTextProvider, loadProviderConfigs, saveApiKey, setProviderEnabled } from "../../aiProviders";
import { aiWorldForSuite } from "../../testing/aiWorld";
import AiProvidersSection from "./AiProvidersSection";

aiWorldForSuite();
beforeAll(() => {
  initI18n("en");
  setLanguage("en");
});
afterEach(cleanup);

const mount = () =>
  render(
    <ToastProvider>
      <AiProvidersSection />
    </ToastProvider>,
  );
const card = (id: string) => screen.getByTestId(`ai-card-${id}`);

/** The control once it can be used: the cards draw their controls disabled until the section's state is read. */
async function usable<T extends HTMLElement>(found: Promise<T>): Promise<T> {
  const control = await found;
  await waitFor(() => expect(control).toHaveProperty("disabled", false));
  return control;
}

describe("AI services section", () => {
  it("adds a key with Enter, shows it masked only, and removes it", async () => {
    mount();
    const openai = card("openai");
    fireEvent.click(await usable(within(openai).findByRole("button", { name: "Add key" })));
    const field = within(openai).getByLabelText("OpenAI (ChatGPT / DALL-E) API key");
    expect(field).toHaveProperty("type", "password");
    expect(field.getAttribute("placeholder")).toBe("sk-...");
    fireEvent.change(field, { target: { value: "  sk-abcdefgh1234  " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(await screen.findByText("Key saved")).toBeTruthy();
    expect(await getSecret("ai:openai")).toBe("sk-abcdefgh1234");
    expect((await within(openai).findByTestId("ai-masked-openai")).textContent).toBe("sk-a••••••••1234");
    await waitFor(() => expect(within(openai).queryByRole("textbox")).toBeNull());
    expect(within(openai).queryByLabelText(/API key/)).toBeNull();
    expect(document.body.textContent).not.toContain("sk-abcdefgh1234");
    expect(openai.className).toContain("ai-card--enabled");

    fireEvent.click(within(openai).getByRole("button", { name: "Remove the OpenAI (ChatGPT / DALL-E) key" }));
    expect(await screen.findByText("Key removed")).toBeTruthy();
    expect(await getSecret("ai:openai")).toBeNull();
    await within(openai).findByRole("button", { name: "Add key" });
  });

  it.each([
    ["a key of 8 characters", "12345678", "••••••••"],
    ["a key of 12 characters", "abcd1234wxyz", "abcd••••••••wxyz"],
  ])("shows %s as %s", async (_what, key, shown) => {
    await saveApiKey("grok", key);
    mount();
    expect((await screen.findByTestId("ai-masked-grok")).textContent).toBe(shown);
  });

  it("refuses a blank key beside the field and stores nothing", async () => {
    mount();
    fireEvent.click(await usable(within(card("gemini")).findByRole("button", { name: "Add key" })));
    const field = within(card("gemini")).getByLabelText("Google Gemini API key");
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.click(within(card("gemini")).getByRole("button", { name: "Save" }));
    expect((await within(card("gemini")).findByRole("alert")).textContent).toBe("Enter an API key");
    expect(await loadProviderConfigs()).toEqual([]);
  });

  it("the enabled box switches the provider and dims its card", async () => {
    await saveApiKey("bria", "b".repeat(32));
    mount();
    const box = await usable(within(card("bria")).findByRole("checkbox", { name: "Enabled" }));
    fireEvent.click(box);
    await waitFor(() => expect(card("bria").className).toContain("ai-card--disabled"));
    expect(await loadProviderConfigs()).toEqual([{ provider_id: "bria", enabled: false, api_key: "b".repeat(32) }]);
  });

  it("offers the default choices only where more than one usable provider can do the work", async () => {
    await saveApiKey("bria", "b".repeat(32));
    await saveApiKey("openai", "sk-openai-key-1");
    mount();
    // Two image providers, one text provider.
    const image = await screen.findByRole("combobox", { name: "Default image provider" });
    expect(screen.queryByRole("combobox", { name: "Default text provider" })).toBeNull();
    expect((image as HTMLSelectElement).value).toBe("bria");
    cleanup();

    await saveApiKey("gemini", "AIza-gemini-key");
    mount();
    const text = await screen.findByRole("combobox", { name: "Default text provider" });
    expect((text as HTMLSelectElement).value).toBe("openai");
    fireEvent.change(text, { target: { value: "gemini" } });
    await waitFor(async () => expect(await getDefaultTextProvider()).toBe("gemini"));
    await setProviderEnabled("gemini", false);
    expect(await getDefaultTextProvider()).toBe("openai");
  });
});
