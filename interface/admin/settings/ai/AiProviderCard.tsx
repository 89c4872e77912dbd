// One provider of the AI section: its capabilities, its key (masked once
// stored) and the enabled box.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ExternalLink, KeyRound, Trash2 } from "lucide-react";
import { openUrl } from "../../../shell/host/opener";
import type { AiProvider } from "../../aiProviders";

export interface ProviderState {
  enabled: boolean;
  /** The stored key as shown, or null without one. */
  maskedKey: string | null;
}

export interface AiProviderCardProps {
  provider: AiProvider;
  state: ProviderState | null;
  busy: boolean;
  /** True when the key was stored; the field stays open with what was typed otherwise. */
  onSaveKey(key: string): Promise<boolean>;
  onRemove(): Promise<unknown>;
  onEnabled(enabled: boolean): Promise<unknown>;
}

export function AiProviderCard({ provider, state, busy, onSaveKey, onRemove, onEnabled }: AiProviderCardProps) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState("");
  const [error, setError] = useState<string | null>(null);
  const hasKey = state?.maskedKey != null;
  const inputId = `ai-key-${provider.id}`;

  const close = () => {
    setEditing(false);
    setDraft("");
    setError(null);
  };
  const confirm = async () => {
    if (draft.trim() === "") {
      setError(t("ai.invalidKey"));
      return;
    }
    if (await onSaveKey(draft.trim())) close();
  };

  const look = !hasKey ? "" : state?.enabled ? " ai-card--enabled" : " ai-card--disabled";
  return (
    <article className={`settings-card ai-card${look}`} data-testid={`ai-card-${provider.id}`} aria-label={provider.name}>
      <h3 className="ai-card-title">{provider.name}</h3>
      <p className="muted ai-card-text">{t(`ai.providerDesc.${provider.id}`)}</p>
      <ul className="ai-card-caps" aria-label={t("ai.capabilities")}>
        {provider.capabilities.map((c) => (
          <li key={c} className="ai-cap">{t(`ai.cap_${c}`)}</li>
        ))}
      </ul>
      <button type="button" className="btn-link" onClick={() => void openUrl(provider.website).catch(() => undefined)}>
        <ExternalLink size={14} aria-hidden /> {t("ai.getKey")}
      </button>
      {hasKey && (
        <div className="ai-card-key">
          <KeyRound size={14} aria-hidden />
          <code data-testid={`ai-masked-${provider.id}`} translate="no">{state?.maskedKey}</code>
        </div>
      )}
      {hasKey && (
        <label className="ai-card-enabled">
          <input type="checkbox" checked={state?.enabled ?? false} disabled={busy} onChange={(e) => void onEnabled(e.target.checked)} />
          {t("ai.enabled")}
        </label>
      )}
      {editing ? (
        <div className="ai-card-form">
          <input
            id={inputId}
            aria-label={t("ai.keyLabel", { name: provider.name })}
            type="password"
            autoComplete="off"
            value={draft}
            placeholder={provider.apiKeyPlaceholder}
            aria-invalid={error !== null}
            aria-describedby={error ? `${inputId}-error` : undefined}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") void confirm();
              if (e.key === "Escape") close();
            }}
            autoFocus
          />
          {error && <span id={`${inputId}-error`} className="field-error" role="alert">{error}</span>}
          <div className="row">
            <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void confirm()}>{t("common.save")}</button>
            <button type="button" className="btn" onClick={close}>{t("common.cancel")}</button>
          </div>
        </div>
      ) : (
        <div className="row">
          <button type="button" className="btn" disabled={busy} onClick={() => setEditing(true)}>
            {hasKey ? t("ai.changeKey") : t("ai.addKey")}
          </button>
          {hasKey && (
            <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void onRemove()}
              aria-label={t("ai.removeKey", { name: provider.name })}>
              <Trash2 size={14} aria-hidden />
            </button>
          )}
        </div>
      )}
    </article>
  );
}
