import { describe, expect, it } from "vitest";
import { crashDetails } from "./ErrorBoundary";

describe("crash details", () => {
  it("lists message, stack, component stack, time and application", () => {
    const error = new Error("boom");
    error.stack = "Error: boom\n  at Page";
    const text = crashDetails(error, "\n  in Page", new Date("2026-01-02T03:04:05.000Z"));
    expect(text).toBe(
      "Error: boom\n\nStack:\nError: boom\n  at Page\n\nComponent Stack:\n\n  in Page\n\n" +
        "Timestamp: 2026-01-02T03:04:05.000Z\n\nApp: Quorvane Desktop",
    );
  });

  it("fills the gaps with Unknown and N/A", () => {
    const text = crashDetails(null, null, new Date(0));
    expect(text.split("\n").slice(0, 7)).toEqual(["Error: Unknown", "", "Stack:", "N/A", "", "Component Stack:", "N/A"]);
  });
});
