// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { saveSession } from "../auth/session";
import { ErrorBoundary } from "./ErrorBoundary";

const logAudit = vi.hoisted(() => vi.fn(async () => {}));
vi.mock("../audit/auditLog", () => ({ logAudit }));

beforeAll(() => initI18n("pl"));
afterEach(() => {
  cleanup();
  logAudit.mockClear();
  localStorage.clear();
  vi.restoreAllMocks();
});

function Crashing({ stackLength }: { stackLength: number }): never {
  const error = new Error("page exploded");
  error.stack = "x".repeat(stackLength);
  throw error;
}

function renderCrash(stackLength: number) {
  vi.spyOn(console, "error").mockImplementation(() => {});
  render(
    <ErrorBoundary resetKey="/stock">
      <Crashing stackLength={stackLength} />
    </ErrorBoundary>,
  );
  const fields = (logAudit.mock.calls[0] as unknown as [{ changedFields: { field: string; newValue: string }[] }])[0].changedFields;
  return Object.fromEntries(fields.map((f) => [f.field, f.newValue]));
}

describe("error boundary", () => {
  it("records the crash for the signed-in user with the stack cut to 5,000 characters", () => {
    saveSession({ id: "u-crash", username: "ops", display_name: null, language: "pl", role: "operator", created_at: "" });
    const fields = renderCrash(7_000);
    expect(logAudit).toHaveBeenCalledTimes(1);
    expect(logAudit.mock.calls[0]).toEqual([expect.objectContaining({ userId: "u-crash", module: "system", operation: "create" })]);
    expect(fields.event_type).toBe("crash");
    expect(fields.message).toBe("page exploded");
    expect(fields.stack).toHaveLength(5_000);
    expect(fields.componentStack.length).toBeGreaterThan(0);
    expect(screen.getByRole("alert").textContent).toContain(pl.errorBoundary.title);
    expect(screen.getByText("page exploded")).toBeTruthy();
  });

  it("records the crash for 'unknown' without a session, and Back returns to the start page", () => {
    window.location.hash = "#/stock";
    renderCrash(10);
    expect(logAudit.mock.calls[0]).toEqual([expect.objectContaining({ userId: "unknown" })]);
    fireEvent.click(screen.getByRole("button", { name: pl.errorBoundary.backToDashboard }));
    expect(window.location.hash).toBe("#/");
  });
});
