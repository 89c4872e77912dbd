// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { countRows, insertUser } from "../testing/testDb";
import { execute, query } from "../data/db";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { AuthProvider } from "../auth/AuthProvider";
import { saveSession } from "../auth/session";
import { setPermissionCache } from "../permissions/permissions";
import { ToastProvider } from "../notices/ToastProvider";
import { ConfirmProvider } from "../notices/ConfirmProvider";
import {
  getUnreadNotificationCount,
  markAllNotificationsRead,
  markNotificationRead,
  queryNotifications,
  relativeAge,
} from "./notifications";
import { addNote, deleteNote, ensureNotesTable, listNotes, toggleNotePin, updateNoteText, NOTE_COLORS } from "./notes";
import { DRAWER_OPEN_KEY, GlobalDrawer, GlobalDrawerProvider, useGlobalDrawer } from "./GlobalDrawer";
import { DrawerChannels } from "./DrawerChannels";
import { NotificationBell } from "./NotificationBell";
import { sendAutoPrintDailySummary } from "../../planning/autoPrintSummary";
import { notify } from "../../planning/workflows/workflowActions";

describe.skipIf(!hostAvailable())(`drawer over the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    initI18n("pl");
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());
  afterEach(() => {
    cleanup();
    setPermissionCache(null);
    localStorage.clear();
  });

  /** `n` notifications of the account, unread unless said otherwise. */
  async function addNotifications(userId: string, n: number, read = 0, createdAt = "2026-01-10 12:00:00") {
    await execute(
      "INSERT INTO notifications (id, user_id, category, severity, message, is_read, created_at) " +
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) " +
        "SELECT lower(hex(randomblob(16))), ?, 'orders', 'info', 'message ' || i, ?, ? FROM k",
      [n, userId, read, createdAt],
    );
  }

  function shell(userId: string, role: string, ui: React.ReactNode) {
    saveSession({ id: userId, username: "u", display_name: "u", language: "pl", role, created_at: "" });
    return render(
      <MemoryRouter>
        <ToastProvider>
          <ConfirmProvider>
            <AuthProvider>
              <GlobalDrawerProvider>{ui}</GlobalDrawerProvider>
            </AuthProvider>
          </ConfirmProvider>
        </ToastProvider>
      </MemoryRouter>,
    );
  }

  describe("notification services", () => {
    it.each([
      // [unread, read, expected] — read rows and another account's rows never count
      [42, 5, { count: 42, hasMore: false }],
      [99, 0, { count: 99, hasMore: false }],
      [150, 3, { count: 99, hasMore: true }],
    ])("%i unread and %i read give %j", async (unread, read, expected) => {
      const me = await insertUser(`count-${unread}`);
      const other = await insertUser(`count-other-${unread}`);
      await addNotifications(me, unread);
      await addNotifications(me, read, 1);
      await addNotifications(other, 7);
      expect(await getUnreadNotificationCount(me)).toEqual(expected);
    });

    it("marks read only the account's own rows, one or all", async () => {
      const me = await insertUser("mark-me");
      const other = await insertUser("mark-other");
      await addNotifications(me, 3);
      await addNotifications(other, 2);
      const [theirs] = await query<{ id: string }>("SELECT id FROM notifications WHERE user_id = ?", [other]);
      const [mine] = await query<{ id: string }>("SELECT id FROM notifications WHERE user_id = ?", [me]);
      await markNotificationRead(theirs!.id, me); // an id of another account changes nothing
      await markNotificationRead(mine!.id, me);
      expect(await getUnreadNotificationCount(me)).toEqual({ count: 2, hasMore: false });
      expect(await getUnreadNotificationCount(other)).toEqual({ count: 2, hasMore: false });
      await markAllNotificationsRead(me);
      expect(await getUnreadNotificationCount(me)).toEqual({ count: 0, hasMore: false });
      expect(await getUnreadNotificationCount(other)).toEqual({ count: 2, hasMore: false });
    });

    it("filters, orders newest first across both time forms, and pages", async () => {
      const me = await insertUser("filter-me");
      const rows: [string, string, number, string, string][] = [
        // [id, severity, is_read, message, created_at]
        ["n1", "info", 0, "Stock low: PLA", "2026-03-01 08:00:00"],
        ["n2", "critical", 0, "Printer 100% failed", "2026-03-02T09:30:00.000Z"],
        ["n3", "warning", 1, "Deadline near", "2026-03-02 23:59:00"],
        ["n4", "critical", 1, "Printer offline", "2026-03-03 07:00:00"],
      ];
      for (const [id, severity, read, message, at] of rows) {
        await execute(
          "INSERT INTO notifications (id, user_id, category, severity, message, is_read, created_at) VALUES (?, ?, 'printers', ?, ?, ?, ?)",
          [id, me, severity, message, read, at],
        );
      }
      const ids = async (filter: Parameters<typeof queryNotifications>[1]) => (await queryNotifications(me, filter)).items.map((n) => n.id);
      expect(await ids({})).toEqual(["n4", "n3", "n2", "n1"]);
      expect(await ids({ severity: "critical" })).toEqual(["n4", "n2"]);
      expect(await ids({ isRead: false })).toEqual(["n2", "n1"]);
      expect(await ids({ searchText: "printer" })).toEqual(["n4", "n2"]);
      expect(await ids({ searchText: "0%" })).toEqual(["n2"]); // % is the character itself
      expect(await ids({ dateFrom: "2026-03-02", dateTo: "2026-03-02" })).toEqual(["n3", "n2"]); // the whole day
      const page = await queryNotifications(me, {}, 2, 3);
      expect({ ids: page.items.map((n) => n.id), total: page.total, totalPages: page.totalPages }).toEqual({
        ids: ["n1"], // 4 rows, 3 a page: page 2 holds the fourth
        total: 4,
        totalPages: 2,
      });
    });

    it.each([
      // [age in seconds, text]
      [30, "<1 min"],
      [90, "1 min"],
      [3 * 3600, "3h"],
      [2 * 86_400 + 5, "2d"],
      [45 * 86_400, "1mo"], // whole 30-day months
    ])("%i s old reads %s", (seconds, text) => {
      const now = new Date("2026-05-01T12:00:00Z");
      expect(relativeAge(new Date(now.getTime() - seconds * 1000).toISOString(), now)).toBe(text);
    });

    it("reads a database timestamp as UTC", () => {
      expect(relativeAge("2026-05-01 09:00:00", new Date("2026-05-01T12:00:00Z"))).toBe("3h");
    });
  });

  describe("notification bell", () => {
    it("shows 99+ above 99 unread; a click on an unread item marks it read and lowers the count", async () => {
      const me = await insertUser("bell-me");
      await addNotifications(me, 2);
      shell(me, "admin", <NotificationBell userId={me} />);
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("2"));
      fireEvent.click(screen.getByTestId("notification-bell"));
      const items = await screen.findAllByText(/^message /);
      fireEvent.click(items[0]!);
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("1"));
      await waitFor(async () => expect(await getUnreadNotificationCount(me)).toEqual({ count: 1, hasMore: false }));
      cleanup();
      await addNotifications(me, 120);
      shell(me, "admin", <NotificationBell userId={me} />);
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("99+"));
    });

    it("shows a notice this page stores at once, not at its next poll, and the open list with it", async () => {
      const me = await insertUser("bell-stored");
      await addNotifications(me, 1);
      shell(me, "admin", <NotificationBell userId={me} />);
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("1"));
      fireEvent.click(screen.getByTestId("notification-bell"));
      await screen.findByText("message 1");
      // The morning summary, sent within its hour.
      const morning = new Date();
      morning.setHours(7, 30, 0, 0);
      expect(await sendAutoPrintDailySummary(me, "07:00", morning)).toBe(true);
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("2"));
      await screen.findByText(/^Podsumowanie AutoPrint/);
      await notify(me, "stock", "warning", "Low stock: PETG", new Date());
      await waitFor(() => expect(screen.getByTestId("bell-badge").textContent).toBe("3"));
    });
  });

  function OpenOn({ channel }: { channel: "notes" | "activity" }) {
    const drawer = useGlobalDrawer();
    return (
      <button type="button" onClick={() => drawer.open(channel)}>
        open-{channel}
      </button>
    );
  }

  describe("drawer", () => {
    it("opens again at start when it was open, on the notifications channel; Ctrl+Shift+N toggles it", async () => {
      localStorage.setItem(DRAWER_OPEN_KEY, "true");
      const me = await insertUser("drawer-me");
      shell(me, "admin", <GlobalDrawer />);
      const panel = await screen.findByTestId("global-drawer");
      expect(panel.className).toContain("global-drawer--open");
      expect(panel.dataset.channel).toBe("notifications");
      act(() => void fireEvent.keyDown(document, { key: "N", ctrlKey: true, shiftKey: true }));
      expect(panel.className).not.toContain("global-drawer--open");
      expect(localStorage.getItem(DRAWER_OPEN_KEY)).toBe("false");
    });

    it("shows the activity log to whom its level admits, and the no-permission text to others", async () => {
      const admin = await insertUser("activity-admin", "admin");
      const operator = await insertUser("activity-operator", "operator"); // "audit_log" seeded "none" for operators
      await execute(
        "INSERT INTO audit_log (id, user_id, module, operation, changed_fields) VALUES ('a1', ?, 'auth', 'update', ?), ('a2', ?, 'authx', 'create', NULL)",
        [admin, JSON.stringify([{ field: "name", oldValue: null, newValue: "Jan" }, { field: "role", oldValue: "viewer", newValue: "admin" }, { field: "x", oldValue: "1", newValue: "2" }]), admin],
      );
      shell(admin, "admin", <><OpenOn channel="activity" /><GlobalDrawer><DrawerChannels userId={admin} /></GlobalDrawer></>);
      fireEvent.click(await screen.findByText("open-activity"));
      fireEvent.change(await screen.findByPlaceholderText(pl.auditLogPage.filterModule), { target: { value: "auth" } });
      // Only the filtered list holds the first row's changes without the "authx" row.
      await waitFor(() => {
        expect(screen.getByText("name: ∅ → Jan; role: viewer → admin")).toBeTruthy();
        // The stored codes read as words of the language.
        const cells = [...document.querySelectorAll("[data-testid=activity-channel] td")].map((td) => td.textContent);
        expect(cells).toEqual(expect.arrayContaining([pl.auditLogPage.modules.auth, pl.auditLogPage.operations.update]));
        expect(cells).not.toContain("auth");
        expect(screen.queryByText("authx")).toBeNull();
      });
      cleanup();
      setPermissionCache(null);
      shell(operator, "operator", <><OpenOn channel="activity" /><GlobalDrawer><DrawerChannels userId={operator} /></GlobalDrawer></>);
      fireEvent.click(await screen.findByText("open-activity"));
      await waitFor(() => expect(screen.getByTestId("global-drawer").textContent).toContain(pl.common.noPermission));
    });
  });

  describe("notes", () => {
    it("the first visit creates the table and shows the empty text; adding shows a note", async () => {
      const before = await query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'notes'");
      expect(before).toEqual([]);
      const me = await insertUser("notes-first");
      shell(me, "admin", <><OpenOn channel="notes" /><GlobalDrawer><DrawerChannels userId={me} /></GlobalDrawer></>);
      fireEvent.click(await screen.findByText("open-notes"));
      expect(await screen.findByText(pl.notes.empty)).toBeTruthy();
      expect(await countRows("sqlite_master", "type = 'table' AND name = 'notes'")).toBe(1);
      fireEvent.click(screen.getByText(pl.notes.addNew));
      expect(await screen.findByTestId("note")).toBeTruthy();
      const [note] = await listNotes(me);
      expect(note).toMatchObject({ user_id: me, title: "", content: "", pinned: 0 });
      expect(NOTE_COLORS).toContain(note!.color);
    });

    it("lists pinned first, then the most recently changed; writes and deletes only the account's notes", async () => {
      await ensureNotesTable();
      const me = await insertUser("notes-me");
      const other = await insertUser("notes-other");
      const a = await addNote(me, () => 0);
      const b = await addNote(me, () => 0.99);
      const theirs = await addNote(other);
      await updateNoteText(me, a, "title", "older", new Date("2026-01-01T10:00:00Z"));
      await updateNoteText(me, b, "content", "newer", new Date("2026-01-02T10:00:00Z"));
      expect((await listNotes(me)).map((n) => [n.id, n.color])).toEqual([
        [b, NOTE_COLORS[6]], // floor(0.99 * 7) = 6
        [a, NOTE_COLORS[0]],
      ]);
      await toggleNotePin(me, a, new Date("2026-01-01T11:00:00Z"));
      expect((await listNotes(me)).map((n) => n.id)).toEqual([a, b]);
      await updateNoteText(me, theirs, "title", "hijacked");
      await deleteNote(me, theirs);
      expect((await listNotes(other)).map((n) => [n.id, n.title])).toEqual([[theirs, ""]]);
      await deleteNote(me, a);
      expect((await listNotes(me)).map((n) => n.id)).toEqual([b]);
    });
  });
});
