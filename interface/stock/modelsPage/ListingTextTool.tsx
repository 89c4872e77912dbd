// Writes a marketplace listing for the model through an AI text service.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Sparkles } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { buildListingPrompt, generateText } from "../../admin/aiProviders";
import { useProviderChoice } from "./useProviderChoice";
import { ProviderButtons } from "./ProviderButtons";

export interface ListingTextToolProps {
  modelName: string;
  category: string | null;
  description: string | null;
  price: number;
}

export function ListingTextTool({ modelName, category, description, price }: ListingTextToolProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [open, setOpen] = useState(false);
  const [fields, setFields] = useState({ material: "", color: "", extra: "" });
  const [text, setText] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [copied, setCopied] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { providers, chosen, setChosen } = useProviderChoice("text_generation", true);
  const provider = chosen ?? providers?.[0]?.id ?? null;

  const start = () => {
    if (!providers) return; // still being read: the button waits disabled meanwhile
    if (providers.length === 0) return toast.error(t("ai.noTextProviders"));
    setOpen(true);
  };
  const generate = async () => {
    if (!provider) return;
    setBusy(true);
    setError(null);
    try {
      const prompt = buildListingPrompt({
        modelName, category, material: fields.material, color: fields.color, price: String(price),
        description: [description, fields.extra].filter((p) => p && p.trim()).join(". "), language: i18n.language,
      });
      setText((await generateText(provider, prompt.system, prompt.user)).text);
    } catch (e) {
      console.error("Text generation error:", e);
      setError(errorText(e, t));
    } finally {
      setBusy(false);
    }
  };
  const copy = async () => {
    if (!text) return;
    await navigator.clipboard.writeText(text).catch(() => undefined);
    setCopied(true);
    setTimeout(() => setCopied(false), 2_000);
  };
  const set = (key: keyof typeof fields) => (e: { target: { value: string } }) => {
    const value = e.target.value;
    setFields((f) => ({ ...f, [key]: value }));
  };
  return (
    <>
      <button type="button" className="btn" disabled={providers === null} aria-busy={providers === null} onClick={start}><Sparkles size={14} aria-hidden="true" /> {t("ai.generateDescription")}</button>
      <Modal open={open} title={t("ai.generateDescription")} onClose={() => setOpen(false)} size="lg"
        footer={(
          <>
            <button type="button" className="btn" onClick={() => setOpen(false)}>{t("common.close")}</button>
            <button type="button" className="btn" disabled={!text} onClick={() => void copy()}>{copied ? t("ai.copied") : t("ai.copyText")}</button>
            <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void generate()}>{busy ? t("common.loading") : t("ai.generate")}</button>
          </>
        )}>
        <div className="stock-form">
          <ProviderButtons providers={providers ?? []} chosen={provider} onChoose={setChosen} />
          <label className="stock-field">{t("ai.material")}<input name="material" placeholder="PLA, PETG, ABS..." value={fields.material} onChange={set("material")} /></label>
          <label className="stock-field">{t("ai.color")}<input name="color" placeholder={t("ai.colorPlaceholder")} value={fields.color} onChange={set("color")} /></label>
          <label className="stock-field stock-wide">{t("ai.extraInfo")}<input name="extra" placeholder={t("ai.extraInfoPlaceholder")} value={fields.extra} onChange={set("extra")} /></label>
          {error && <p className="field-error stock-wide" role="alert">{error}</p>}
          {/* A service's text is shown as text, never as markup. */}
          {text !== null && <pre className="listing-text stock-wide" data-testid="listing-text">{text}</pre>}
        </div>
      </Modal>
    </>
  );
}
