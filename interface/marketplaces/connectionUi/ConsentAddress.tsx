// A consent address no browser took: shown as text to open by hand, with a copy button.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Copy } from "lucide-react";

export function ConsentAddress({ url }: { url: string }) {
  const { t } = useTranslation();
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };
  return (
    <div className="mp-consent-address" data-testid="consent-address">
      <span>{t("marketplaces.openManually")}</span>
      <code translate="no">{url}</code>
      <button type="button" className="btn" onClick={copy}>
        <Copy size={14} aria-hidden="true" /> {t(copied ? "marketplaces.addressCopied" : "marketplaces.copyAddress")}
      </button>
    </div>
  );
}
