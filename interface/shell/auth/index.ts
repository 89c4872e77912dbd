export { AuthProvider, useAuth, LoadingScreen, checkStoredSession, type AuthApi } from "./AuthProvider";
export { AUTH_ERROR_TEXTS, createAccount, signIn, listAccounts, findAccount, normaliseUsername, sessionUserFromRow } from "./accounts";
export type { AuthResult, AuthError, AccountSummary } from "./accounts";
export { saveSession, loadSession, clearSession, SESSION_KEY, LAST_PROFILE_KEY } from "./session";
export type { SessionUser, Role } from "./session";
export { validatePasswordStrength, validateCostValue } from "./validators";
export { SignInGate } from "./SignInGate";
export { signInLockout, SignInLockout, MAX_FAILURES, LOCK_MS } from "./lockout";
