import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices";
import { formatCurrency } from "../../shell/format";
import { LazyStlViewer } from "../../production/LazyStlViewer";
import { analyzeStlOffThread } from "../analyzeStlOffThread";
import { portalLayerHeights, priceInstantQuote, requestPortalOrder, saveInstantQuote, searchStockedFilaments, type InstantQuote, type PortalQuality } from "../portal/instantQuote";
import { SearchableSelect, type Choice } from "../../shell/components";
import { checkQuoteRateLimit, recordQuoteTimestamp } from "../portal/quoteRateLimit";
import type { PortalQuoteConfig } from "../portal/portalSettings";
import { failureNotice } from "../../shell/notices/errorText";

export interface InstantQuotePanelProps {
  userId: string;
  quoteConfig: PortalQuoteConfig;
  canWrite: boolean;
}

export function InstantQuotePanel({ userId, quoteConfig, canWrite }: InstantQuotePanelProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [file, setFile] = useState<{ name: string; bytes: ArrayBuffer } | null>(null);
  // Stocked filaments are many on a farm: the choice searches them; the first one is chosen to begin with.
  const [first, setFirst] = useState<Choice | null>(null);
  const [filamentId, setFilamentId] = useState("");
  const [quality, setQuality] = useState<PortalQuality>("standard");
  const [quote, setQuote] = useState<InstantQuote | null>(null);
  const [busy, setBusy] = useState(false);
  const [limited, setLimited] = useState<number | null>(null);
  const [ordered, setOrdered] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    searchStockedFilaments(userId, "", 1).then(([found]) => {
      setFirst(found ?? null);
      setFilamentId((id) => id || found?.id || "");
    }, (error) => console.warn("[CustomerPortal] filaments:", error));
  }, [userId]);

  if (!quoteConfig.enabled) {
    return (
      <section className="calc-card portal-dimmed" aria-labelledby="portal-quote">
        <h2 id="portal-quote" className="calc-card-title">{t("customerPortal.instantQuote")}</h2>
        <p className="muted">{t("customerPortal.autoQuoteDisabled")}</p>
      </section>
    );
  }

  const take = async (chosen: File | undefined) => {
    if (!chosen) return;
    if (!chosen.name.toLowerCase().endsWith(".stl")) return toast.error(t("customerPortal.onlyStl"));
    if (chosen.size > quoteConfig.maxFileSizeMb * 1024 * 1024) return toast.error(t("customerPortal.fileTooLarge", { size: quoteConfig.maxFileSizeMb }));
    setQuote(null);
    setOrdered(false);
    setFile({ name: chosen.name, bytes: await chosen.arrayBuffer() });
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    void take(e.dataTransfer.files[0]);
  };

  const getQuote = async () => {
    if (!file) return;
    const check = checkQuoteRateLimit(quoteConfig.rateLimitPerHour, localStorage, Date.now());
    if (!check.allowed) {
      setLimited(check.resetInMinutes);
      toast.error(t("customerPortal.rateLimitReached", { minutes: check.resetInMinutes }));
      return;
    }
    setBusy(true);
    setLimited(null);
    try {
      const analysis = await analyzeStlOffThread(file.bytes);
      const priced = await priceInstantQuote(userId, analysis, quality, filamentId || null, quoteConfig.markupPct);
      setQuote(priced);
      recordQuoteTimestamp(localStorage, Date.now());
      await saveInstantQuote(userId, file.name, analysis, priced, filamentId || null);
      toast.success(t("customerPortal.quoteReady"));
    } catch (error) {
      console.error("[CustomerPortal] Quote error:", error);
      toast.error(failureNotice(error, t));
    } finally {
      setBusy(false);
    }
  };

  const order = async () => {
    if (!quote || !file) return;
    try {
      await requestPortalOrder(userId, file.name, quote.price, { customerName: t("customerPortal.portalCustomer"), notesPrefix: t("customerPortal.instantQuote") });
      setOrdered(true);
      toast.success(t("customerPortal.orderRequested"));
    } catch (error) {
      console.error("[CustomerPortal] Order request error:", error);
      toast.error(failureNotice(error, t));
    }
  };

  return (
    <section className="calc-card" aria-labelledby="portal-quote" data-testid="instant-quote">
      <h2 id="portal-quote" className="calc-card-title">{t("customerPortal.instantQuote")}</h2>
      <p className="muted">{t("customerPortal.instantQuoteDesc")}</p>
      <div className="calculator-cards">
        <div className="quote-column">
          <button type="button" className="quote-drop" onClick={() => input.current?.click()} onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
            {file ? <span translate="no">{file.name}</span> : t("customerPortal.dragDropStl")}
            <br />
            <span className="muted">{t("customerPortal.maxFileSizeDynamic", { size: quoteConfig.maxFileSizeMb })}</span>
          </button>
          <input ref={input} id="portal-stl-input" data-testid="portal-stl-input" type="file" accept=".stl" hidden onChange={(e) => {
            void take(e.target.files?.[0]);
            e.target.value = "";
          }} />
          <SearchableSelect className="calc-field" name="portal_filament" label={t("customerPortal.selectMaterial")} value={filamentId} current={first}
            emptyLabel="PLA (default)" search={(text) => searchStockedFilaments(userId, text)} onChange={(id) => setFilamentId(id)} />
          <div className="calc-field">
            {t("customerPortal.selectQuality")}
            <div className="settings-choice portal-quality">
              {(Object.keys(portalLayerHeights) as PortalQuality[]).map((q) => (
                <button key={q} type="button" className="btn" aria-pressed={q === quality} onClick={() => setQuality(q)}>{t(`customerPortal.quality_${q}`)}</button>
              ))}
            </div>
            <span className="muted">{`${t("customerPortal.layerHeight")}: ${portalLayerHeights[quality]} mm`}</span>
          </div>
          {file && (
            <button type="button" className="btn btn-primary" onClick={getQuote} disabled={busy || limited !== null || !canWrite}>
              {busy ? t("common.loading") : t("customerPortal.getQuote")}
            </button>
          )}
          {limited !== null && <p className="portal-alert" role="alert">{t("customerPortal.rateLimitReached", { minutes: limited })}</p>}
        </div>
        {file && <LazyStlViewer data={file.bytes} height={280} />}
      </div>
      {quote && (
        <div className="quote-column" data-testid="portal-result">
          <h3 className="quote-heading">{t("customerPortal.quoteResult")}</h3>
          <div className="calc-tiles">
            <div className="calc-tile"><span className="calc-tile-label">{t("customerPortal.priceRange")}</span><strong className="calc-tile-value">{`${formatCurrency(quote.minPrice)} – ${formatCurrency(quote.price)}`}</strong></div>
            <div className="calc-tile"><span className="calc-tile-label">{t("customerPortal.estimatedDelivery")}</span><strong className="calc-tile-value">{`${quote.deliveryFrom}–${quote.deliveryFrom + 2} ${t("customerPortal.days")}`}</strong></div>
          </div>
          {ordered ? (
            <p className="portal-ok" role="status">{t("customerPortal.orderRequestedConfirm")}</p>
          ) : (
            <button type="button" className="btn" onClick={order} disabled={!canWrite}>{t("customerPortal.requestOrder")}</button>
          )}
        </div>
      )}
    </section>
  );
}
