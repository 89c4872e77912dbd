// The model sites: a pasted model page address becomes a catalogue entry, and
// each site's tile opens its start page in the system's browser.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ExternalLink } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { openUrl } from "../../shell/host/opener";
import { errorText } from "../../shell/notices/errorText";
import { fetchModelMetadata, modelRepositories } from "../modelMetadata";
import { addBrowsedModel } from "../modelImport";

export interface ModelBrowserTabProps {
  onImport(): void;
  onMutate(): void;
}

export function ModelBrowserTab({ onImport, onMutate }: ModelBrowserTabProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState(false);
  const [added, setAdded] = useState<string | null>(null);
  const add = async () => {
    if (!user || !url.trim()) return;
    setBusy(true);
    try {
      const meta = await fetchModelMetadata(url.trim());
      if (!meta.name) {
        toast.error(t("modelBrowser.noDataFound"));
        return;
      }
      await addBrowsedModel(user.id, meta);
      toast.success(`${t("modelBrowser.addedToModels")}: ${meta.name}`);
      setAdded(meta.name);
      setUrl("");
      onMutate();
      onImport();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="stock-tab">
      <div className="stock-toolbar">
        <label className="stock-field model-browser-url">{t("modelBrowser.importByUrl")}
          <input name="model_url" type="url" placeholder={t("modelBrowser.placeholder")} value={url} onChange={(e) => setUrl(e.target.value)} />
        </label>
        <button type="button" className="btn btn-primary" disabled={!url.trim() || busy} onClick={() => void add()}>
          {busy ? t("common.loading") : t("modelBrowser.addToModels")}
        </button>
      </div>
      {added && <p className="stock-figure" role="status">✓ {t("modelBrowser.addedToModels")}: <span translate="no">{added}</span></p>}
      <p className="muted">{t("modelBrowser.howItWorks")}</p>
      <h2 className="stock-subtitle">{t("modelBrowser.repositories")}</h2>
      <div className="settings-cards repository-tiles">
        {modelRepositories.map((r) => (
          <button key={r.key} type="button" className="repository-tile" onClick={() => void openUrl(r.start).catch(() => window.open(r.start, "_blank", "noopener"))}>
            <strong translate="no">{r.name} <ExternalLink size={12} aria-hidden="true" /></strong>
            <span className="muted" translate="no">{new URL(r.start).host}</span>
            <span translate="no">{r.description}</span>
          </button>
        ))}
      </div>
      <h2 className="stock-subtitle">{t("modelBrowser.howToUse")}</h2>
      <ol className="model-browser-steps">
        {[1, 2, 3, 4].map((n) => <li key={n}>{t(`modelBrowser.step${n}`)}</li>)}
      </ol>
    </div>
  );
}
