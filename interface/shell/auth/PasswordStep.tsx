import { useEffect, useRef, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { signIn, type AccountSummary } from "./accounts";
import { AccountAvatar } from "./Avatar";
import { signInLockout, type SignInLockout } from "./lockout";
import type { SessionUser } from "./session";

export function PasswordStep({
  account,
  onSignedIn,
  onBack,
  lockout = signInLockout,
}: {
  account: AccountSummary;
  onSignedIn: (user: SessionUser) => void;
  onBack: () => void;
  lockout?: SignInLockout;
}) {
  const { t } = useTranslation();
  const [password, setPassword] = useState("");
  const [checking, setChecking] = useState(false);
  const [wrong, setWrong] = useState(false);
  const [lock, setLock] = useState(() => lockout.state(account.id));
  const field = useRef<HTMLInputElement>(null);

  // While locked, tick once a second so the countdown and the unlock show.
  useEffect(() => {
    if (!lock.locked) return;
    const timer = setInterval(() => {
      const next = lockout.state(account.id);
      setLock(next);
      if (!next.locked) setWrong(false);
    }, 1000);
    return () => clearInterval(timer);
  }, [lock.locked, lockout, account.id]);

  useEffect(() => {
    if (!lock.locked) field.current?.focus();
  }, [lock.locked]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") onBack();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onBack]);

  async function submit(event: FormEvent) {
    event.preventDefault();
    const current = lockout.state(account.id);
    if (current.locked || checking || password === "") {
      setLock(current);
      return;
    }
    setChecking(true);
    try {
      const result = await signIn(account.username, password);
      if (result.ok) {
        lockout.recordSuccess(account.id);
        onSignedIn(result.user);
        return;
      }
      setPassword("");
      setLock(lockout.recordFailure(account.id));
      setWrong(true);
      field.current?.focus();
    } catch (error) {
      // The check could not run: no count, no message, the step stays usable.
      console.error("[PasswordStep] sign-in check failed:", error);
    } finally {
      setChecking(false);
    }
  }

  const name = account.display_name || account.username;
  return (
    <form className="auth-card password-step" onSubmit={submit}>
      <button type="button" className="btn btn-link" onClick={onBack}>
        {`← ${t("common.back")}`}
      </button>
      <AccountAvatar account={account} size={80} />
      <h1>{name}</h1>
      <input
        ref={field}
        name="password"
        type="password"
        placeholder={t("auth.passwordPlaceholder")}
        value={password}
        disabled={lock.locked}
        onChange={(e) => setPassword(e.target.value)}
      />
      {lock.locked ? (
        <p className="auth-error" role="alert" data-testid="lock-message">
          {t("auth.locked", { seconds: lock.secondsLeft })}
        </p>
      ) : (
        wrong && (
          <p className="auth-error" role="alert">
            {t("auth.wrongPassword")}
          </p>
        )
      )}
      <button type="submit" className="btn btn-primary" disabled={lock.locked || checking}>
        {checking ? t("common.loading") : t("auth.login")}
      </button>
    </form>
  );
}
