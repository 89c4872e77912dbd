// @vitest-environment jsdom
// The model's AI tools while the list of providers is still being read: a click then
// must neither claim that no provider exists nor be lost.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { ListingTextTool } from "./ListingTextTool";
import { ProductPhotoTool } from "./ProductPhotoTool";
import type { ModelRow } from "../models";

const providerList = vi.hoisted(() => ({ release: (_list: unknown[]) => {} }));
vi.mock("../../admin/aiProviders", async (original) => ({
  ...(await original<typeof import("../../admin/aiProviders")>()),
  getProvidersWith: () => new Promise((resolve) => (providerList.release = resolve)),
  getDefaultTextProvider: async () => null,
  getDefaultImageProvider: async () => null,
}));

const openai = { id: "openai", name: "OpenAI", capabilities: ["text_generation", "image_generation"] };

beforeAll(() => initI18n("pl"));
afterEach(cleanup);

describe("AI tools of a model", () => {
  it.each([
    { name: "listing text", tool: <ListingTextTool modelName="Wazon" category={null} description={null} price={10} />, button: "Opis aukcji AI" },
    {
      name: "product photo",
      tool: <ProductPhotoTool accountId="a-1" canvas={document.createElement("canvas")} model={{ id: "m-1", name: "Wazon" } as ModelRow} onPhotoSaved={() => undefined} />,
      button: "Zdjęcie produktu AI",
    },
  ])("the $name button waits for the provider list, then opens its dialog", async ({ tool, button }) => {
    render(<ToastProvider>{tool}</ToastProvider>);
    const open = screen.getByRole("button", { name: button });
    expect(open).toHaveProperty("disabled", true);
    fireEvent.click(open);
    expect(screen.queryAllByTestId("toast")).toEqual([]);
    await act(async () => providerList.release([openai]));
    expect(open).toHaveProperty("disabled", false);
    fireEvent.click(open);
    expect(await screen.findByRole("dialog")).toBeTruthy();
    expect(screen.queryAllByTestId("toast")).toEqual([]);
  });
});
