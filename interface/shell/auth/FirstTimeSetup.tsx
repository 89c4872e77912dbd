import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { AUTH_ERROR_TEXTS, createAccount, listAccounts, type AccountSummary } from "./accounts";
import type { SessionUser } from "./session";
import { validatePasswordStrength } from "./validators";

/**
 * The first administrator of a new installation. Given `onAccountsFound` (the
 * account list could not be read when the gate opened), it first makes sure
 * that no account exists, so that a failed read never lets anyone create an
 * administrator beside the existing ones.
 */
export function FirstTimeSetup({
  onCreated,
  onAccountsFound,
}: {
  onCreated: (user: SessionUser) => void;
  onAccountsFound?: (accounts: AccountSummary[]) => void;
}) {
  const { t } = useTranslation();
  const [username, setUsername] = useState("");
  const [displayName, setDisplayName] = useState("");
  const [password, setPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  function firstProblem(): string | null {
    const trimmed = username.trim();
    if (!trimmed) return t("auth.usernameRequired");
    if (trimmed.length < 3) return t("auth.usernameTooShort");
    const strength = validatePasswordStrength(password);
    if (!strength.valid) return t(`authPicker.${strength.error}`);
    if (password !== confirmation) return t("auth.passwordMismatch");
    return null;
  }

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    const problem = firstProblem();
    if (problem) {
      setMessage(problem);
      return;
    }
    setBusy(true);
    setMessage(null);
    try {
      if (onAccountsFound) {
        const accounts = await listAccounts();
        if (accounts.length > 0) {
          onAccountsFound(accounts);
          return;
        }
      }
      const result = await createAccount(username.trim(), password, displayName.trim());
      if (result.ok) {
        onCreated(result.user);
        return;
      }
      setMessage(t(AUTH_ERROR_TEXTS[result.error]));
    } catch (error) {
      setMessage(error instanceof Error ? error.message : String(error));
    }
    setBusy(false);
  }

  return (
    <form className="auth-card first-time-setup" onSubmit={submit} noValidate>
      <h1>{t("auth.firstTimeTitle")}</h1>
      <p className="muted">{t("auth.firstTimeSubtitle")}</p>
      <label>
        {t("auth.username")}
        <input name="username" autoFocus placeholder={t("auth.usernamePlaceholder")} value={username} onChange={(e) => setUsername(e.target.value)} />
      </label>
      <label>
        {t("auth.displayName")}
        <input
          name="displayName"
          placeholder={t("auth.displayNamePlaceholder")}
          value={displayName}
          onChange={(e) => setDisplayName(e.target.value)}
        />
      </label>
      <label>
        {t("auth.password")}
        <input
          name="password"
          type="password"
          placeholder={t("auth.newPasswordPlaceholder")}
          aria-describedby="password-rule"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
      </label>
      {/* The rule that validatePasswordStrength checks, so that a first attempt can pass: the
          field's description, outside its label so that the field's name stays "Password". */}
      <span id="password-rule" className="field-hint">
        {t("auth.passwordRule")}
      </span>
      <label>
        {t("auth.confirmPassword")}
        <input
          name="confirmation"
          type="password"
          placeholder={t("auth.confirmPasswordPlaceholder")}
          value={confirmation}
          onChange={(e) => setConfirmation(e.target.value)}
        />
      </label>
      {message && (
        <p className="auth-error" role="alert">
          {`⚠️ ${message}`}
        </p>
      )}
      <button type="submit" className="btn btn-primary" disabled={busy}>
        {busy ? t("common.loading") : t("auth.createAccount")}
      </button>
    </form>
  );
}
