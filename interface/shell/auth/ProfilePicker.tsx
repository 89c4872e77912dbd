import { useEffect, useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import type { AccountSummary } from "./accounts";
import { AccountAvatar } from "./Avatar";

function ProfileTile({ account, lastUsed, onChoose }: { account: AccountSummary; lastUsed: boolean; onChoose: () => void }) {
  const { t } = useTranslation();
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (lastUsed) ref.current?.focus();
  }, [lastUsed]);
  const name = account.display_name || account.username;
  const role = account.role || "admin";
  const onKey = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onChoose();
    }
  };
  return (
    <button
      ref={ref}
      type="button"
      className={lastUsed ? "profile-tile last-used" : "profile-tile"}
      aria-label={`${name} (${role})`}
      data-last-used={lastUsed || undefined}
      onClick={onChoose}
      onKeyDown={onKey}
    >
      <AccountAvatar account={account} size={64} />
      <span className="profile-name">{name}</span>
      <span className="role-pill">{t(`auth.roles.${role}`, role)}</span>
      {lastUsed && <span className="muted">{t("auth.lastUsed")}</span>}
    </button>
  );
}

export function ProfilePicker({
  accounts,
  lastProfileId,
  onChoose,
}: {
  accounts: AccountSummary[];
  lastProfileId: string | null;
  onChoose: (account: AccountSummary) => void;
}) {
  const { t } = useTranslation();
  if (accounts.length === 0) return null;
  return (
    <div className="auth-card profile-picker">
      <h1>{t("auth.chooseProfile")}</h1>
      <div role="group" aria-label={t("auth.profiles")} className="profile-grid">
        {accounts.map((account) => (
          <ProfileTile
            key={account.id}
            account={account}
            lastUsed={account.id === lastProfileId}
            onChoose={() => onChoose(account)}
          />
        ))}
      </div>
    </div>
  );
}
