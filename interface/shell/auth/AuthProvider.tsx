import { useTranslation } from "react-i18next";
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { findAccount, sessionUserFromRow } from "./accounts";
import { clearSession, loadSession, saveSession, type SessionUser } from "./session";
import { setPermissionCache } from "../permissions/permissions";
import { forgetEarlyAccounts } from "./accountList";

export interface AuthApi {
  user: SessionUser | null;
  setUser(user: SessionUser | null): void;
  logout(): void;
}

const AuthContext = createContext<AuthApi | null>(null);

export function LoadingScreen() {
  const { t } = useTranslation();
  return (
    <div className="loading-screen" data-testid="loading-screen">
      <div className="spinner" style={{ width: 32, height: 32 }} role="status" aria-label={t("common.loading")} />
    </div>
  );
}

/**
 * Checks the stored session against `users` once at start. A session whose
 * account is gone, or that cannot be checked, signs nobody in; the signed-in
 * user's role is the one the table holds now.
 */
export async function checkStoredSession(): Promise<SessionUser | null> {
  const stored = loadSession();
  if (!stored) return null;
  try {
    const row = await findAccount(stored.id);
    if (!row) {
      console.warn("[AuthProvider] stale session — user.id not found in DB, clearing session");
      clearSession();
      return null;
    }
    const user = sessionUserFromRow(row);
    saveSession(user);
    return user;
  } catch (error) {
    console.error("[AuthProvider] session validation failed:", error);
    return null;
  }
}

// Mounts that overlap (development strictness mounts twice) share one check.
let checking: Promise<SessionUser | null> | null = null;
function sharedSessionCheck(): Promise<SessionUser | null> {
  if (!checking) checking = checkStoredSession().finally(() => (checking = null));
  return checking;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [user, setUserState] = useState<SessionUser | null>(null);
  // Without a stored session there is nothing to check: the sign-in screens are drawn at once.
  const [loading, setLoading] = useState(() => loadSession() !== null);

  useEffect(() => {
    if (!loading) return;
    let live = true;
    void sharedSessionCheck().then((checked) => {
      if (!live) return;
      setUserState(checked);
      setLoading(false);
    });
    return () => {
      live = false;
    };
    // The stored session is checked once, at start.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Levels are read afresh for every sign-in, so changed roles and profiles apply then.
  const setUser = useCallback((next: SessionUser | null) => {
    setPermissionCache(null);
    forgetEarlyAccounts();
    if (next) saveSession(next);
    else clearSession();
    setUserState(next);
  }, []);

  const logout = useCallback(() => {
    setPermissionCache(null);
    forgetEarlyAccounts();
    clearSession();
    setUserState(null);
  }, []);

  const api = useMemo(() => ({ user, setUser, logout }), [user, setUser, logout]);

  if (loading) return <LoadingScreen />;
  return <AuthContext.Provider value={api}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthApi {
  const api = useContext(AuthContext);
  if (!api) throw new Error("useAuth must be used within AuthProvider");
  return api;
}
