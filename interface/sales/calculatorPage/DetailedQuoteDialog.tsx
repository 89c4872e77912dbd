import { useEffect, useMemo, useRef, useState, type DragEvent, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { X } from "lucide-react";
import { Modal } from "../../shell/components";
import { useToast } from "../../shell/notices";
import { formatCurrency, formatDate } from "../../shell/format";
import { requireModuleLevel } from "../../shell/permissions";
import type { Row } from "../../shell/data";
import { forCopies, type JobCostBreakdown, type JobCostInput } from "../../production/costModel";
import { quotePricing } from "../quotePricing";
import { roundMoney } from "../../shell/money";
import { LazyStlViewer } from "../../production/LazyStlViewer";
import { todayIso } from "../../finance/currencies";
import { quoteValidUntil } from "../../finance/documentNumber";
import { createQuoteFromCalculation, type QuoteSnapshotInput } from "../../finance/quotes";
import type { DocumentRecord } from "../../finance/documents";
import "../settings/pricingSections.css";
import { DEFAULT_TIERS, MAX_QUOTE_STL_BYTES, nextTier, tierLines } from "../quoteTiers";
import { failureNotice } from "../../shell/notices/errorText";

export interface QuoteOpening {
  quantity: number;
  printerName: string | null;
  filamentName: string | null;
  /** The calculator's cost-model inputs for one copy, manual costs already in PLN. */
  copyInput: JobCostInput;
}

export interface DetailedQuoteDialogProps {
  open: boolean;
  userId: string;
  initialResult: JobCostBreakdown;
  opening: QuoteOpening;
  settings: Row | null;
  onClose: () => void;
  onSaved: (doc: DocumentRecord) => void;
}

const COUNTERPARTY = [
  ["counterparty_name", "documents.counterpartyName"],
  ["counterparty_nip", "documents.nip"],
  ["counterparty_address", "documents.address"],
  ["counterparty_city", "documents.city"],
  ["counterparty_postal", "documents.postalCode"],
] as const;
type CounterpartyKey = (typeof COUNTERPARTY)[number][0];
const SNAPSHOT_CAPTIONS: Record<QuoteSnapshotInput["perspective"], string> = {
  isometric: "quote.snapshots.isometric", front: "quote.snapshots.front", side: "quote.snapshots.side", top: "quote.snapshots.top",
};

/** The last valid day as the quote stores it; empty while the typed days are not a whole number. */
function validUntilOf(days: number): string {
  try {
    return quoteValidUntil(todayIso(), days);
  } catch {
    return "";
  }
}

function marginOf(settings: Row | null): number {
  const m = Number(settings?.default_margin_percent);
  return Number.isFinite(m) && m !== 0 ? m : 30;
}

export function DetailedQuoteDialog({ open, userId, initialResult, opening, settings, onClose, onSaved }: DetailedQuoteDialogProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [quantity, setQuantity] = useState(1);
  const [margin, setMargin] = useState(30);
  const [party, setParty] = useState<Record<CounterpartyKey, string>>({ counterparty_name: "", counterparty_nip: "", counterparty_address: "", counterparty_city: "", counterparty_postal: "" });
  const [days, setDays] = useState(14);
  const [terms, setTerms] = useState("");
  const [notes, setNotes] = useState("");
  const [tiers, setTiers] = useState<number[]>(DEFAULT_TIERS);
  const [stl, setStl] = useState<ArrayBuffer | null>(null);
  const [snapshots, setSnapshots] = useState<QuoteSnapshotInput[]>([]);
  const [rendering, setRendering] = useState(false);
  const [saving, setSaving] = useState(false);
  const [dragOver, setDragOver] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  // every opening starts afresh
  useEffect(() => {
    if (!open) return;
    setQuantity(opening.quantity > 0 ? opening.quantity : 1);
    setMargin(marginOf(settings));
    setParty({ counterparty_name: "", counterparty_nip: "", counterparty_address: "", counterparty_city: "", counterparty_postal: "" });
    setDays(14);
    setTerms("");
    setNotes("");
    setTiers(DEFAULT_TIERS);
    setStl(null);
    setSnapshots([]);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- reset on opening only
  }, [open]);

  const pricing = useMemo(
    () => quotePricing(opening.copyInput, settings ?? {}, quantity, margin),
    [settings, opening.copyInput, quantity, margin],
  );
  const breakdown = settings ? pricing.breakdown : initialResult;
  const unitPrice = pricing.unitPrice;
  const validUntil = validUntilOf(days);
  const describe = (qty: number) => t("documents.quote.itemDescription", { qty });
  const lines = tierLines(tiers, unitPrice, describe);
  const money = (n: number) => formatCurrency(n, "PLN", i18n.language);

  const takeFile = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_QUOTE_STL_BYTES) {
      toast.error(t("quote.errors.stlTooLarge"));
      return;
    }
    setStl(await file.arrayBuffer());
    setSnapshots([]);
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    void takeFile(e.dataTransfer.files[0]);
  };

  const generate = async () => {
    if (!stl) return;
    setRendering(true);
    try {
      // three.js draws the snapshots: loaded with the first of them
      const { renderQuoteSnapshots } = await import("../quoteSnapshots");
      setSnapshots(await renderQuoteSnapshots(stl));
    } catch (error) {
      console.warn("[Quote] snapshots failed:", error);
      toast.error(t("quote.errors.stlInvalid"));
    } finally {
      setRendering(false);
    }
  };

  const save = async (e?: FormEvent) => {
    e?.preventDefault();
    if (!(quantity > 0)) {
      toast.error(t("quote.errors.invalidQuantity"));
      return;
    }
    setSaving(true);
    try {
      await requireModuleLevel(userId, "calculator", "edit");
      const header: Record<string, string> = {};
      for (const [key] of COUNTERPARTY) if (party[key].trim()) header[key] = party[key].trim();
      if (notes.trim()) header.notes = notes.trim();
      // The quote's figures are those of all the copies it prices (to two places, as typed).
      const c = forCopies(opening.copyInput, quantity);
      const result = await createQuoteFromCalculation(
        userId,
        header,
        {
          printer_name: opening.printerName, filament_name: opening.filamentName,
          filament_used_g: roundMoney(Number(c.filamentUsedG ?? 0)), duration_minutes: roundMoney(Number(c.durationMinutes ?? 0)), quantity,
          filament_cost: breakdown.filament_cost, electricity_cost: breakdown.electricity_cost, labor_cost: breakdown.labor_cost,
          depreciation_cost: breakdown.depreciation_cost, setup_cost: breakdown.setup_cost, extra_cost: breakdown.extra_cost,
          postprocessing_cost: breakdown.postprocessing_cost, qc_cost: breakdown.qc_cost, packaging_cost: breakdown.packaging_cost,
          total_cost: breakdown.total_cost, unit_cost: breakdown.unit_cost, min_unit_price: breakdown.min_unit_price,
          catalog_unit_price: breakdown.catalog_unit_price, suggested_unit_price: breakdown.suggested_unit_price,
          custom_margin_percent: margin, custom_unit_price: unitPrice, unit_gross_price: pricing.unitGross,
          validity_days: days, terms_and_conditions: terms.trim() || null,
        },
        tierLines(tiers, unitPrice, describe),
        snapshots,
      );
      toast.success(`${t("documents.quote.title")} — ${result.doc.doc_number}`);
      onSaved(result.doc);
      onClose();
    } catch (error) {
      toast.error(failureNotice(error, t));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Modal
      open={open}
      size="xl"
      title={t("calculator.quote.modalTitle")}
      onClose={onClose}
      onSubmit={save}
      footer={
        <>
          <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
          <button type="submit" className="btn btn-primary" disabled={saving}>
            {saving ? t("common.loading") : t("calculator.quote.saveQuote")}
          </button>
        </>
      }
    >
      <div className="quote-columns" data-testid="quote-dialog">
        <div className="quote-column">
          <h3 className="quote-heading">{t("calculator.quote.counterparty")}</h3>
          {COUNTERPARTY.map(([key, label]) => (
            <label key={key} className="calc-field">
              {t(label)}
              <input name={key} value={party[key]} onChange={(e) => { const value = e.target.value; setParty((p) => ({ ...p, [key]: value })); }} />
            </label>
          ))}
          <label className="calc-field">
            <span className="quote-heading">{t("calculator.quote.quantity")}</span>
            <input type="number" name="quote_quantity" min={1} value={String(quantity)} onChange={(e) => setQuantity(Number(e.target.value) || 0)} />
          </label>
          <label className="calc-field">
            <span className="quote-heading">{t("calculator.quote.customMargin")}</span>
            <input type="number" name="quote_margin" min={0} max={99.99} step={0.1} value={String(margin)} onChange={(e) => setMargin(Number(e.target.value) || 0)} />
          </label>
          <label className="calc-field">
            <span className="quote-heading">{t("calculator.quote.validityDays")}</span>
            <input type="number" name="quote_days" min={1} max={365} value={String(days)} onChange={(e) => setDays(Math.trunc(Number(e.target.value)) || 0)} />
            <span className="muted" data-testid="valid-until">{`${t("documents.quote.validUntil")}: ${formatDate(validUntil, i18n.language)}`}</span>
          </label>
          <label className="calc-field">
            <span className="quote-heading">{t("calculator.quote.terms")}</span>
            <textarea name="quote_terms" rows={3} value={terms} onChange={(e) => setTerms(e.target.value)} />
          </label>
          <label className="calc-field">
            <span className="quote-heading">{t("common.notes")}</span>
            <textarea name="quote_notes" rows={2} value={notes} onChange={(e) => setNotes(e.target.value)} />
          </label>
        </div>
        <div className="quote-column">
          <h3 className="quote-heading">{t("calculator.quote.tiers")}</h3>
          <table className="settings-table" data-testid="quote-tiers">
            <thead>
              <tr>
                <th className="num">{t("common.quantity")}</th>
                <th className="num">{t("printJobs.suggestedPrice")}</th>
                <th>{t("documents.quote.itemDescription", { qty: "" }).trimEnd()}</th>
              </tr>
            </thead>
            <tbody>
              {lines.length === 0 ? (
                <tr><td colSpan={3} className="muted">{t("common.empty")}</td></tr>
              ) : (
                lines.map((line, i) => (
                  <tr key={i}>
                    <td className="num">{line.quantity}</td>
                    <td className="num">{money(line.unit_net_price)}</td>
                    <td>{line.description}</td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
          <div className="quote-tier-fields">
            {tiers.map((tier, i) => (
              <span key={i} className="quote-tier-fields">
                <input
                  type="number"
                  min={1}
                  name={`tier_${i}`}
                  aria-label={`${t("common.quantity")} ${i + 1}`}
                  value={String(tier)}
                  onChange={(e) => { const value = e.target.value; setTiers((all) => all.map((x, j) => (j === i ? Number(value) || 0 : x))); }}
                />
                <button type="button" className="btn" aria-label={`${t("common.remove")} ${tier}`} onClick={() => setTiers((all) => all.filter((_, j) => j !== i))}>
                  <X size={12} aria-hidden />
                </button>
              </span>
            ))}
            <button type="button" className="btn" onClick={() => setTiers((all) => [...all, nextTier(all)])}>
              {t("calculator.quote.addTier")}
            </button>
          </div>
          <h3 className="quote-heading">{t("calculator.quote.dropStl")}</h3>
          <button
            type="button"
            className={`quote-drop ${dragOver ? "quote-drop--over" : ""}`}
            onClick={() => fileInput.current?.click()}
            onDragOver={(e) => {
              e.preventDefault();
              setDragOver(true);
            }}
            onDragLeave={() => setDragOver(false)}
            onDrop={onDrop}
          >
            {t("calculator.quote.dropStl")}
          </button>
          <input
            ref={fileInput}
            type="file"
            accept=".stl"
            hidden
            data-testid="quote-stl-input"
            onChange={(e) => {
              void takeFile(e.target.files?.[0]);
              e.target.value = "";
            }}
          />
          {stl && (
            <>
              <LazyStlViewer data={stl} height={200} hint={false} />
              <button type="button" className="btn" onClick={generate} disabled={rendering}>
                {rendering ? t("common.loading") : t("calculator.quote.generateSnapshots")}
              </button>
            </>
          )}
          {snapshots.length > 0 && (
            <div className="quote-snapshots" data-testid="quote-snapshots">
              {snapshots.map((s) => (
                <figure key={s.perspective}>
                  <img src={s.image_data} alt={t(SNAPSHOT_CAPTIONS[s.perspective])} width={s.width} height={s.height} />
                  <figcaption>{t(SNAPSHOT_CAPTIONS[s.perspective])}</figcaption>
                </figure>
              ))}
            </div>
          )}
          <div className="quote-summary">
            <div className="calc-row" data-testid="quote-unit-cost"><span>{t("printJobs.unitCost")}</span><span className="calc-amount">{money(breakdown.unit_cost)}</span></div>
            <div className="calc-row"><span>{t("calculator.quote.customMargin")}</span><span className="calc-amount">{`${margin}%`}</span></div>
            <div className="calc-row" data-testid="quote-unit-price"><span>{t("printJobs.suggestedPrice")}</span><span className="calc-amount">{money(unitPrice)}</span></div>
            <div className="calc-row"><span>{t("documents.quote.validUntil")}</span><span className="calc-amount">{formatDate(validUntil, i18n.language)}</span></div>
          </div>
        </div>
      </div>
    </Modal>
  );
}
