// @vitest-environment jsdom
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import bcrypt from "bcryptjs";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { countRows } from "../testing/testDb";
import { execute, query } from "../data/db";
import { auditSettled } from "../audit/auditLog";
import { createAccount, signIn } from "./accounts";
import { checkStoredSession } from "./AuthProvider";
import { loadSession, saveSession, SESSION_KEY } from "./session";
import { validatePasswordStrength } from "./validators";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
});
afterAll(async () => host?.stop());
beforeEach(() => localStorage.clear());

describe("createAccount", () => {
  it.each([
    { name: "a name of 2 characters after trimming", username: "  ab ", password: "secret", error: "usernameTooShort" },
    { name: "a password of 3 characters", username: "carol", password: "abc", error: "passwordTooShort" },
    { name: "a password of 9 characters of three kinds", username: "carol", password: "Abcdef12!", error: "passwordTooShort" },
    { name: "a password of 12 lower-case letters", username: "carol", password: "abcdefghijkl", error: "passwordWeak" },
  ])("refuses $name", async ({ username, password, error }) => {
    expect(await createAccount(username, password, "")).toEqual({ ok: false, error });
  });

  it("creates an admin with one settings row and the three warehouses, in lower case", async () => {
    const result = await createAccount("  Admin ", "Str0ngPassw0rd", "");
    if (!result.ok) throw new Error(result.error);
    expect(result.user).toMatchObject({ username: "admin", display_name: "admin", role: "admin", language: "pl" });
    const [row] = await query<{ role: string; password_hash: string }>("SELECT role, password_hash FROM users WHERE id = ?", [result.user.id]);
    expect(row.role).toBe("admin");
    expect(row.password_hash).toMatch(/^\$2[aby]\$10\$/);
    expect(await bcrypt.compare("Str0ngPassw0rd", row.password_hash)).toBe(true);
    expect(await countRows("settings", "user_id = ?", [result.user.id])).toBe(1);
    const warehouses = await query("SELECT name, type, is_default FROM warehouses WHERE user_id = ? ORDER BY name", [result.user.id]);
    expect(warehouses).toEqual([
      { name: "Części i komponenty", type: "parts", is_default: 0 },
      { name: "Gotowe produkty", type: "finished", is_default: 1 },
      { name: "Surowce", type: "raw", is_default: 0 },
    ]);
  });

  it("refuses a user name that exists, whatever its case", async () => {
    expect(await createAccount("ADMIN", "Whatever12!", "Other")).toEqual({ ok: false, error: "usernameTaken" });
  });

  it("leaves no account behind when the warehouses cannot be inserted", async () => {
    await execute(
      "CREATE TRIGGER test_fail_warehouses BEFORE INSERT ON warehouses BEGIN SELECT RAISE(ABORT, 'warehouses refused'); END",
    );
    try {
      await expect(createAccount("dave", "Str0ngPassw0rd", "Dave")).rejects.toThrow(/warehouses refused/);
      expect(await countRows("users", "username = 'dave'")).toBe(0);
      expect(await countRows("settings", "user_id NOT IN (SELECT id FROM users)")).toBe(0);
    } finally {
      await execute("DROP TRIGGER test_fail_warehouses");
    }
  });
});

describe("password strength", () => {
  it.each([
    ["Ab1defg", { valid: false, score: 0, error: "password_too_short" }], // 7 characters, three classes
    ["abcdefghijkl", { valid: false, score: 1, error: "password_weak" }], // 12 lower-case letters
    ["abcdefghij12", { valid: false, score: 2, error: "password_weak" }],
    ["Abcdefghijk12", { valid: true, score: 3, error: null }], // 13: lower, upper, digit
    ["Abc!efghij12", { valid: true, score: 4, error: null }],
  ])("%s", (password, expected) => {
    expect(validatePasswordStrength(password)).toEqual(expected);
  });
});

describe("signIn", () => {
  const auditRows = () =>
    query<{ user_id: string; operation: string; record_id: string | null; changed_fields: string | null }>(
      "SELECT user_id, operation, record_id, changed_fields FROM audit_log WHERE module = 'auth' ORDER BY rowid",
    );

  it("records failed and successful sign-ins", async () => {
    await execute("DELETE FROM audit_log");
    const [admin] = await query<{ id: string }>("SELECT id FROM users WHERE username = 'admin'");
    expect(await signIn("nobody", "x")).toEqual({ ok: false, error: "invalidCredentials" });
    expect(await signIn("admin", "wrong")).toEqual({ ok: false, error: "invalidCredentials" });
    const ok = await signIn(" Admin ", "Str0ngPassw0rd");
    expect(ok).toMatchObject({ ok: true, user: { id: admin.id, role: "admin" } });
    expect(loadSession()?.id).toBe(admin.id);
    await new Promise((r) => setTimeout(r, 150));
    await auditSettled();
    const usernameField = JSON.stringify([{ field: "username", oldValue: null, newValue: "nobody" }]);
    expect(await auditRows()).toEqual([
      { user_id: "anonymous", operation: "login_failed", record_id: null, changed_fields: usernameField },
      {
        user_id: admin.id,
        operation: "login_failed",
        record_id: null,
        changed_fields: JSON.stringify([{ field: "username", oldValue: null, newValue: "admin" }]),
      },
      { user_id: admin.id, operation: "login", record_id: admin.id, changed_fields: null },
    ]);
  });
});

describe("stored session check", () => {
  it("takes the role from users, not from local storage", async () => {
    const [admin] = await query<{ id: string }>("SELECT id FROM users WHERE username = 'admin'");
    await execute("UPDATE users SET role = 'viewer' WHERE id = ?", [admin.id]);
    try {
      saveSession({ id: admin.id, username: "admin", display_name: "admin", language: "pl", role: "admin", created_at: "" });
      expect((await checkStoredSession())?.role).toBe("viewer");
    } finally {
      await execute("UPDATE users SET role = 'admin' WHERE id = ?", [admin.id]);
    }
  });

  it("ends signed out for a deleted account and queues its logout", async () => {
    saveSession({ id: "gone-id", username: "gone", display_name: null, language: "pl", role: "admin", created_at: "" });
    expect(await checkStoredSession()).toBeNull();
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
    await new Promise((r) => setTimeout(r, 150));
    await auditSettled();
    expect(await countRows("audit_log", "user_id = 'gone-id' AND operation = 'logout'")).toBe(1);
  });

  it("counts a session that is not JSON as none", async () => {
    localStorage.setItem(SESSION_KEY, "{not json");
    expect(await checkStoredSession()).toBeNull();
  });
});
