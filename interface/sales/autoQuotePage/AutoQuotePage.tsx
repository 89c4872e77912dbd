import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { Trash2, X } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { PageHeader, SearchableSelect } from "../../shell/components";
import { formatCount, formatCurrency, formatNumber } from "../../shell/format";
import { LazyStlViewer } from "../../production/LazyStlViewer";
import { pickSlicerFile } from "../../production/slicerOutput";
import { analyzeStlOffThread } from "../analyzeStlOffThread";
import {
  AUTO_QUOTING_KEY, getQuoteFilament, loadAutoQuoteData, saveAutoQuote, searchQuoteFilaments, type QuoteFilament, type QuotePrinter,
} from "./autoQuoteQueries";
import { LAYER_HEIGHTS, isStlName, newItemId, priceItems, quantityOf, type AutoQuoteItem } from "./autoQuoteItems";
import "../pricingDesk.css";
import "./autoQuote.css";

interface Loaded {
  firstFilament: QuoteFilament | null;
  printers: QuotePrinter[];
  settings: Record<string, number>;
}

export default function AutoQuotePage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const [data, setData] = useState<Loaded | null>(null);
  const [items, setItems] = useState<AutoQuoteItem[]>([]);
  const [selected, setSelected] = useState<string | null>(null);
  const [filamentId, setFilamentId] = useState("");
  // The account may have thousands of filaments: the choice searches them, and the chosen one is read.
  const [filament, setFilament] = useState<QuoteFilament | null>(null);
  const chosenFilament = useRef("");
  const [printerId, setPrinterId] = useState("");
  const [layerHeight, setLayerHeight] = useState(0.2);
  const [quantity, setQuantity] = useState("1");
  const [gcodeMinutes, setGcodeMinutes] = useState<number | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const [saving, setSaving] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  // a failed load is tried again at the next redraw of the page
  const loading = useRef(false);
  useEffect(() => {
    if (!user || data || loading.current) return;
    loading.current = true;
    loadAutoQuoteData(user.id)
      .then(
        (loaded) => {
          setData(loaded);
          setFilamentId(loaded.firstFilament?.id ?? "");
          setFilament(loaded.firstFilament);
          setPrinterId(loaded.printers[0]?.id ?? "");
        },
        (error) => console.error("[AutoQuote] load error:", error),
      )
      .finally(() => {
        loading.current = false;
      });
  });

  if (!user) return null;
  const money = (n: number) => formatCurrency(n, "PLN", i18n.language);

  const addFiles = async (files: FileList | File[]) => {
    const added: AutoQuoteItem[] = [];
    for (const file of Array.from(files)) {
      if (!isStlName(file.name)) continue;
      try {
        const bytes = await file.arrayBuffer();
        added.push({ id: newItemId(Date.now()), fileName: file.name, stlBuffer: bytes, analysis: await analyzeStlOffThread(bytes) });
      } catch (error) {
        console.error(`[AutoQuote] Failed to analyze ${file.name}:`, error);
      }
    }
    if (added.length === 0) return;
    setItems((all) => [...all, ...added]);
    setSelected((s) => s ?? added[0].id);
  };

  const calculate = () => {
    const printer = data?.printers.find((p) => p.id === printerId);
    if (!data || !filament || filament.id !== filamentId || !printer) {
      toast.notify(t("autoQuote.selectMaterialPrinter"), "info");
      return;
    }
    setItems((all) => priceItems(all, { filament, printer, settings: data.settings, layerHeight, quantity: quantityOf(quantity), gcodeMinutes }));
  };

  const importTime = async () => {
    try {
      const meta = await pickSlicerFile();
      if (!meta) return;
      if (meta.printTimeMinutes && meta.printTimeMinutes > 0) {
        setGcodeMinutes(meta.printTimeMinutes);
        toast.success(`${t("autoQuote.gcodeTimeImported")}: ${Math.round(meta.printTimeMinutes)} min`);
      } else toast.notify(t("autoQuote.gcodeNoTime"), "info");
    } catch (error) {
      console.error("[AutoQuote] G-code import:", error);
      toast.error(t("autoQuote.gcodeImportError"));
    }
  };

  const remove = (id: string) => {
    const rest = items.filter((i) => i.id !== id);
    setItems(rest);
    if (selected === id) setSelected(rest[0]?.id ?? null);
  };

  const item = items.find((i) => i.id === selected);
  const save = async () => {
    if (!item?.priced) return;
    setSaving(true);
    try {
      await saveAutoQuote(user.id, item.fileName, item.analysis, item.priced);
      toast.success(t("autoQuote.saved"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${t(error instanceof Error ? error.message : String(error))}`);
    } finally {
      setSaving(false);
    }
  };
  const onDrop = (e: DragEvent) => {
    e.preventDefault();
    setDragOver(false);
    void addFiles(e.dataTransfer.files);
  };
  const b = item?.priced?.breakdown;
  const costRows: [string, number][] = b
    ? ([
        ["printJobs.filamentCost", b.filament_cost], ["printJobs.electricityCost", b.electricity_cost], ["printJobs.laborCost", b.labor_cost],
        ["printJobs.depreciationCost", b.depreciation_cost], ["printJobs.setupCost", b.setup_cost], ["printJobs.postprocessingCost", b.postprocessing_cost],
      ] as [string, number][]).filter(([, v]) => v !== 0)
    : [];

  return (
    <div className="calculator-page" aria-busy={data === null}>
      <PageHeader title={t("autoQuote.title")} subtitle={t("autoQuote.subtitle")} />
      <div className="calculator-cards">
        <div className="quote-column">
          <button
            type="button"
            className={`quote-drop ${dragOver ? "quote-drop--over" : ""}`}
            onClick={() => input.current?.click()}
            onDragOver={(e) => {
              e.preventDefault();
              setDragOver(true);
            }}
            onDragLeave={() => setDragOver(false)}
            onDrop={onDrop}
          >
            <strong>{t("autoQuote.dropZone")}</strong>
            <br />
            <span className="muted">{t("autoQuote.dropHint")}</span>
          </button>
          <input ref={input} type="file" accept=".stl" multiple hidden data-testid="auto-quote-input" onChange={(e) => {
            if (e.target.files) void addFiles(e.target.files);
            e.target.value = "";
          }} />
          {items.length > 0 && (
            <ul className="aq-list" data-testid="auto-quote-items">
              {items.map((i) => (
                <li key={i.id} className={`aq-item ${i.id === selected ? "aq-item--selected" : ""}`}>
                  <button type="button" className="aq-item-pick" onClick={() => setSelected(i.id)} aria-pressed={i.id === selected}>
                    <span translate="no">{i.fileName}</span>
                    <span className="muted">{`${formatNumber(i.analysis.volumeCm3, 1, i18n.language)} cm³`}</span>
                    {i.priced && <span className="aq-price">{money(i.priced.breakdown.suggested_price)}</span>}
                  </button>
                  <button type="button" className="btn" aria-label={`${t("common.remove")} ${i.fileName}`} onClick={() => remove(i.id)}>
                    <Trash2 size={14} aria-hidden />
                  </button>
                </li>
              ))}
            </ul>
          )}
          <section className="calc-card" aria-labelledby="aq-parameters">
            <h2 id="aq-parameters" className="calc-card-title">{t("autoQuote.parameters")}</h2>
            <SearchableSelect className="calc-field" name="aq_filament" label={t("autoQuote.material")} value={filamentId}
              current={filament ? { id: filament.id, name: `${filament.name} (${filament.material ?? ""})` } : null}
              search={(text) => searchQuoteFilaments(user.id, text)}
              onChange={(id) => {
                setFilamentId(id);
                setFilament(null);
                chosenFilament.current = id;
                // Only the newest choice's record is kept, whatever order the reads end in.
                void getQuoteFilament(user.id, id).then((f) => chosenFilament.current === id && setFilament(f), (error) => console.error("[AutoQuote] filament:", error));
              }} />
            <label className="calc-field">
              {t("autoQuote.printer")}
              <select name="aq_printer" value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
                {(data?.printers ?? []).map((p) => (
                  <option key={p.id} value={p.id}>{p.name}</option>
                ))}
              </select>
            </label>
            <label className="calc-field">
              {t("autoQuote.layerHeight")}
              <select name="aq_layer" value={String(layerHeight)} onChange={(e) => setLayerHeight(Number(e.target.value))}>
                {LAYER_HEIGHTS.map((h) => (
                  <option key={h} value={String(h)}>{`${h.toFixed(2)} mm`}</option>
                ))}
              </select>
            </label>
            <label className="calc-field">
              {t("common.quantity")}
              <input type="number" name="aq_quantity" min={1} step={1} value={quantity} onChange={(e) => setQuantity(e.target.value)} onBlur={() => setQuantity(String(quantityOf(quantity)))} />
            </label>
            <button type="button" className="btn" onClick={importTime}>{t("autoQuote.importGcodeTime")}</button>
            {gcodeMinutes !== null && (
              <span className="aq-badge" data-testid="gcode-badge">
                {`⏱ ${Math.round(gcodeMinutes)} min (±5%)`}
                <button type="button" className="btn" title={t("autoQuote.clearGcodeTime")} aria-label={t("autoQuote.clearGcodeTime")} onClick={() => setGcodeMinutes(null)}>
                  <X size={12} aria-hidden />
                </button>
              </span>
            )}
            <button type="button" className="btn btn-primary" onClick={calculate} disabled={items.length === 0}>
              {t("autoQuote.calculate")}
            </button>
          </section>
        </div>
        {item && (
          <div className="quote-column">
            <LazyStlViewer data={item.stlBuffer} height={220} />
            <section className="calc-card" aria-labelledby="aq-analysis">
              <h2 id="aq-analysis" className="calc-card-title">{t("autoQuote.analysis")}</h2>
              <div className="calc-row"><span>{t("autoQuote.volume")}</span><span className="calc-amount">{`${formatNumber(item.analysis.volumeCm3, 2, i18n.language)} cm³`}</span></div>
              <div className="calc-row"><span>{t("autoQuote.surface")}</span><span className="calc-amount">{`${formatNumber(item.analysis.surfaceAreaCm2, 1, i18n.language)} cm²`}</span></div>
              <div className="calc-row"><span>{t("autoQuote.triangles")}</span><span className="calc-amount">{formatCount(item.analysis.triangleCount, i18n.language)}</span></div>
              <div className="calc-row"><span>{t("autoQuote.bbox")}</span><span className="calc-amount">{`${[item.analysis.boundingBox.x, item.analysis.boundingBox.y, item.analysis.boundingBox.z].map((v) => formatNumber(v, 1, i18n.language)).join("×")} mm`}</span></div>
              <div className="calc-row"><span>{t("autoQuote.complexity")}</span><span className="calc-amount">{`${item.analysis.complexityScore}/100`}</span></div>
              <div className="calc-row"><span>{t("autoQuote.supportRatio")}</span><span className="calc-amount">{`${formatNumber(item.analysis.supportRatio * 100, 1, i18n.language)}%`}</span></div>
            </section>
            {b && (
              <section className="calc-card" aria-labelledby="aq-breakdown" data-testid="aq-breakdown">
                <h2 id="aq-breakdown" className="calc-card-title">{t("autoQuote.costBreakdown")}</h2>
                {canAccess(AUTO_QUOTING_KEY, "edit") && (
                  <button type="button" className="btn btn-primary calc-quote" onClick={save} disabled={saving}>{t("autoQuote.saveQuote")}</button>
                )}
                {costRows.map(([label, value]) => (
                  <div key={label} className="calc-row"><span>{t(label)}</span><span className="calc-amount">{money(value)}</span></div>
                ))}
                <div className="calc-tiles">
                  <div className="calc-tile calc-tile--loss" data-testid="aq-min"><span className="calc-tile-label">{t("autoQuote.minPrice")}</span><strong className="calc-tile-value">{money(b.min_price)}</strong></div>
                  <div className="calc-tile" data-testid="aq-suggested"><span className="calc-tile-label">{t("autoQuote.suggestedPrice")}</span><strong className="calc-tile-value">{money(b.suggested_price)}</strong></div>
                  <div className="calc-tile" data-testid="aq-catalog"><span className="calc-tile-label">{t("autoQuote.catalogPrice")}</span><strong className="calc-tile-value">{money(b.catalog_price)}</strong></div>
                </div>
                <p className="muted">{`${t("autoQuote.unitCost")}: ${money(b.unit_cost)} | ${t("autoQuote.margin")}: ${formatNumber(b.margin_percent, 1, i18n.language)}%`}</p>
              </section>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
