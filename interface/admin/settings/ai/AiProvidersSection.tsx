// The AI services section of the settings page: one card per provider, and the
// default providers once more than one can do the same work.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../../shell/notices";
import {
  aiProviderCatalog,
  getDefaultImageProvider,
  getDefaultTextProvider,
  getProvidersWith,
  loadProviderConfigs,
  maskApiKey,
  removeProvider,
  saveApiKey,
  setDefaultImageProvider,
  setDefaultTextProvider,
  setProviderEnabled,
  type AiProvider,
} from "../../aiProviders";
import { AiProviderCard, type ProviderState } from "./AiProviderCard";
import "./ai.css";

interface SectionState {
  providers: Record<string, ProviderState>;
  imageProviders: AiProvider[];
  textProviders: AiProvider[];
  defaultImage: string | null;
  defaultText: string | null;
}

// The section keeps only the masked form of each key.
async function readState(): Promise<SectionState> {
  const configs = await loadProviderConfigs();
  const providers: Record<string, ProviderState> = {};
  for (const c of configs) providers[c.provider_id] = { enabled: c.enabled, maskedKey: c.api_key ? maskApiKey(c.api_key) : null };
  const [imageProviders, textProviders, defaultImage, defaultText] = await Promise.all([
    getProvidersWith("image_generation"),
    getProvidersWith("text_generation"),
    getDefaultImageProvider(),
    getDefaultTextProvider(),
  ]);
  return { providers, imageProviders, textProviders, defaultImage, defaultText };
}

export default function AiProvidersSection() {
  const { t } = useTranslation();
  const toast = useToast();
  const [state, setState] = useState<SectionState | null>(null);
  const [busy, setBusy] = useState(false);

  const reload = useCallback(async () => setState(await readState()), []);
  useEffect(() => {
    void reload();
  }, [reload]);

  // Every change ends with a fresh read of the configurations and defaults.
  const change = async (action: () => Promise<unknown> | unknown, done?: string): Promise<boolean> => {
    setBusy(true);
    try {
      await action();
      if (done) toast.success(t(done));
      return true;
    } catch (error) {
      toast.error(`${t("common.error")}: ${error instanceof Error ? error.message : String(error)}`);
      return false;
    } finally {
      await reload().catch(() => undefined);
      setBusy(false);
    }
  };

  const defaults = [
    { key: "ai.defaultImage", list: state?.imageProviders ?? [], value: state?.defaultImage, set: setDefaultImageProvider },
    { key: "ai.defaultText", list: state?.textProviders ?? [], value: state?.defaultText, set: setDefaultTextProvider },
  ].filter((d) => d.list.length > 1);

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("ai.title")}</h2>
      <p className="muted">{t("ai.subtitle")}</p>
      <div className="settings-cards ai-cards">
        {aiProviderCatalog.map((p) => (
          <AiProviderCard
            key={p.id}
            provider={p}
            state={state?.providers[p.id] ?? null}
            busy={busy || state === null}
            onSaveKey={(key) => change(() => saveApiKey(p.id, key), "ai.keySaved")}
            onRemove={() => change(() => removeProvider(p.id), "ai.keyRemoved")}
            onEnabled={(enabled) => change(() => setProviderEnabled(p.id, enabled))}
          />
        ))}
      </div>
      {defaults.length > 0 && (
        <div className="ai-defaults">
          <h3 className="ai-card-title">{t("ai.defaults")}</h3>
          <div className="settings-form">
            {defaults.map((d) => (
              <label key={d.key} className="settings-field">
                {t(d.key)}
                <select value={d.value ?? ""} disabled={busy} onChange={(e) => void change(() => d.set(e.target.value))}>
                  {d.list.map((p) => (
                    <option key={p.id} value={p.id}>{p.name}</option>
                  ))}
                </select>
              </label>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
