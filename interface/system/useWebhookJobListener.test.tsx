// @vitest-environment jsdom
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { act, render, screen, waitFor } from "@testing-library/react";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { query } from "../shell/data/db";
import { initI18n, setLanguage } from "../shell/i18n/i18n";
import en from "../shell/i18n/en.json";
import pl from "../shell/i18n/pl.json";
import { AuthProvider, useAuth } from "../shell/auth/AuthProvider";
import { saveSession } from "../shell/auth/session";
import { ToastProvider } from "../shell/notices/ToastProvider";
import { insertWebhookJob, useWebhookJobListener, webhookJobNotes, webhookQuantity } from "./useWebhookJobListener";
import { setPermissionCache } from "../shell/permissions/permissions";
import { cleanup } from "@testing-library/react";

let host: HeadlessHost;
let userId: string;

describe("webhook job notes", () => {
  it.each([
    [{ source: "zapier" }, "Source: zapier"],
    [{ source: "make", order_id: "A-7" }, "Source: make, Order: A-7"],
    [{ source: "n8n", order_id: null, notes: "red PLA" }, "Source: n8n\nred PLA"],
    [{ source: "zapier", order_id: "B-1", notes: "x" }, "Source: zapier, Order: B-1\nx"],
  ])("%j gives %j", (payload, expected) => {
    expect(webhookJobNotes(payload)).toBe(expected);
  });
});

let signOut: () => void = () => {};
const useAuthProbe = { user: null as string | null };
function Shell() {
  const { logout, user } = useAuth();
  signOut = logout;
  useAuthProbe.user = user?.id ?? null;
  useWebhookJobListener();
  return null;
}

/** A fresh shell signed in as the account; returns the spy on the host's listen, emptied. */
function mountFresh(id: string, username: string, role: string) {
  cleanup();
  setPermissionCache(null);
  saveSession({ id, username, display_name: null, language: "pl", role, created_at: "" });
  const listen = vi.spyOn(host.client, "listen");
  // The spy may hold an earlier case's calls.
  listen.mockClear();
  render(
    <ToastProvider>
      <AuthProvider>
        <Shell />
      </AuthProvider>
    </ToastProvider>,
  );
  return listen;
}

const toastTexts = () => screen.getAllByTestId("toast").map((n) => n.textContent);

const jobs = () =>
  query<{ quantity: number; status: string; notes: string; total_cost: number }>(
    "SELECT quantity, status, notes, total_cost FROM print_jobs WHERE user_id = ? ORDER BY notes",
    [userId],
  );

describe.skipIf(!hostAvailable())(`webhook job listener (needs ${quorvaneBinary()})`, () => {
  beforeAll(async () => {
    initI18n("pl");
    host = await startHeadlessHost();
    userId = await insertUser("webhook-owner");
  });
  afterAll(async () => host?.stop());

  it("records a posted job for the signed-in user, tells the print-jobs page, and records nothing once signed out", async () => {
    saveSession({ id: userId, username: "webhook-owner", display_name: null, language: "pl", role: "admin", created_at: "" });
    const listen = vi.spyOn(host.client, "listen");
    const updated = vi.fn();
    window.addEventListener("print-jobs-updated", updated);
    render(
      <ToastProvider>
        <AuthProvider>
          <Shell />
        </AuthProvider>
      </ToastProvider>,
    );
    await waitFor(() => expect(listen).toHaveBeenCalledWith("webhook-job-received", expect.any(Function)));
    await listen.mock.results[0].value;

    // Quantity 0 counts as 1.
    await host.client.emit("webhook-job-received", { source: "zapier", quantity: 0, order_id: "Z-1", notes: null });
    await waitFor(() => expect(updated).toHaveBeenCalledTimes(1));
    expect(toastTexts()).toContain(pl.printJobs.webhookReceived);
    // A language switched after sign-in is the one the next notice speaks.
    act(() => setLanguage("en"));
    await host.client.emit("webhook-job-received", { source: "make", quantity: 3, order_id: null, notes: "two colours" });
    await waitFor(() => expect(updated).toHaveBeenCalledTimes(2));
    expect(toastTexts()).toContain(en.printJobs.webhookReceived);
    act(() => setLanguage("pl"));
    expect(await jobs()).toEqual([
      { quantity: 3, status: "queued", notes: "Source: make\ntwo colours", total_cost: 0 },
      { quantity: 1, status: "queued", notes: "Source: zapier, Order: Z-1", total_cost: 0 },
    ]);

    act(() => signOut());
    await host.client.emit("webhook-job-received", { source: "late", quantity: 1, order_id: null, notes: null });
    // The same event to a listener of the test's own proves it was delivered after the sign-out.
    const heard = new Promise<void>((resolve) => {
      void host.client.listen("webhook-probe", () => resolve()).then(() => host.client.emit("webhook-probe", null));
    });
    await heard;
    expect(await jobs()).toHaveLength(2);
    window.removeEventListener("print-jobs-updated", updated);
  });

  it.each([
    { quantity: undefined, stored: 1 },
    { quantity: null, stored: 1 },
    { quantity: 0, stored: 1 },
    { quantity: 5, stored: 5 },
    { quantity: -3, stored: null },
    { quantity: "7", stored: null },
  ])("quantity $quantity is stored as $stored", async ({ quantity, stored }) => {
    const source = `quantity-${String(quantity)}`;
    const payload = { source, quantity } as Parameters<typeof insertWebhookJob>[1];
    if (stored === null) {
      expect(() => webhookQuantity(payload)).toThrow();
      await expect(insertWebhookJob(userId, payload)).rejects.toThrow();
    } else {
      await insertWebhookJob(userId, payload);
    }
    const rows = await query<{ quantity: number }>("SELECT quantity FROM print_jobs WHERE notes = ?", [`Source: ${source}`]);
    expect(rows.map((r) => r.quantity)).toEqual(stored === null ? [] : [stored]);
  });

  it("gives two identical events two rows with their own ids", async () => {
    const payload = { source: "twice", quantity: 2, order_id: "T-2", notes: null };
    await Promise.all([insertWebhookJob(userId, payload), insertWebhookJob(userId, payload)]);
    const rows = await query<{ id: string }>("SELECT id FROM print_jobs WHERE notes = 'Source: twice, Order: T-2'");
    expect(rows).toHaveLength(2);
    expect(rows[0].id).not.toBe(rows[1].id);
    expect(rows[0].id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it("records one delivery once, however many pages receive it", async () => {
    const payload = { source: "delivered", quantity: 3, order_id: "D-1", notes: null, delivery_id: "0b7f6f1e-4d7a-4c3e-9a51-5d2f0c9e8a11" };
    const recorded = await Promise.all([insertWebhookJob(userId, payload), insertWebhookJob(userId, payload)]);
    expect(recorded.filter(Boolean)).toHaveLength(1);
    expect(await insertWebhookJob(userId, payload)).toBe(false);
    const rows = await query<{ quantity: number; webhook_delivery_id: string }>(
      "SELECT quantity, webhook_delivery_id FROM print_jobs WHERE notes = 'Source: delivered, Order: D-1'",
    );
    expect(rows).toEqual([{ quantity: 3, webhook_delivery_id: payload.delivery_id }]);
  });

  it("shows the error notice and stores nothing for a negative quantity", async () => {
    const listen = mountFresh(userId, "webhook-owner", "admin");
    await waitFor(() => expect(listen).toHaveBeenCalledWith("webhook-job-received", expect.any(Function)));
    await listen.mock.results.at(-1)!.value;
    await host.client.emit("webhook-job-received", { source: "negative", quantity: -3, order_id: null, notes: null });
    await waitFor(() => expect(toastTexts()).toContain("Błąd podczas przetwarzania webhooka"));
    expect(await query("SELECT id FROM print_jobs WHERE notes = 'Source: negative'")).toEqual([]);
    listen.mockRestore();
    act(() => signOut());
  });

  it("gives an account that may not add print jobs no listener", async () => {
    const viewer = await insertUser("webhook-viewer", "viewer");
    const listen = mountFresh(viewer, "webhook-viewer", "viewer");
    // Once the viewer's levels have loaded, nothing subscribes.
    await waitFor(() => expect(useAuthProbe.user).toBe(viewer));
    await new Promise((r) => setTimeout(r, 100));
    expect(listen.mock.calls.filter(([name]) => name === "webhook-job-received")).toEqual([]);
    await host.client.emit("webhook-job-received", { source: "for-viewer", quantity: 1, order_id: null, notes: null });
    const heard = new Promise<void>((resolve) => {
      void host.client.listen("webhook-probe-2", () => resolve()).then(() => host.client.emit("webhook-probe-2", null));
    });
    await heard;
    expect(await query("SELECT id FROM print_jobs WHERE user_id = ?", [viewer])).toEqual([]);
    listen.mockRestore();
  });
});
