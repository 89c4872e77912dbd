// One model sliced with one configured slicer, and the last ten slices of this web view.
// A slice for the printer chosen on the page loads that printer's own preset, with
// the print and filament presets chosen here, as the slicer's "--load" takes them.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Loader2 } from "lucide-react";
import { v4 as uuidv4 } from "uuid";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDate, formatNumber } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { addSliceHistory, readSliceHistory, type SliceHistoryEntry } from "../sliceHistory";
import { sliceWithConfig, type QuickSliceResult, type SlicerConfig } from "../slicerRuns";
import {
  PRESET_KINDS, loadPresetPrinter, loadSlicePresets, presetFiles, printerPresetOf, rememberPrinterPreset,
  type PresetChoice, type PresetKind, type SlicePreset,
} from "../slicePresets";
import { resolveStoredStl } from "../stl";
import type { SliceableModel } from "./slicersQueries";

const PRESET_LABELS: Record<PresetKind, string> = {
  printer: "slicers.printerPreset", print: "slicers.printPreset", filament: "slicers.filamentPreset",
};

export function QuickSlice({ accountId, configs, models, printerId }: {
  accountId: string; configs: SlicerConfig[]; models: SliceableModel[]; printerId: string;
}) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [modelId, setModelId] = useState("");
  const [configId, setConfigId] = useState("");
  const [presets, setPresets] = useState<SlicePreset[]>([]);
  const [chosen, setChosen] = useState<Partial<Record<PresetKind, string>>>({});
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<QuickSliceResult | null>(null);
  const [history, setHistory] = useState<SliceHistoryEntry[]>(() => readSliceHistory());
  const enabled = configs.filter((c) => c.enabled);
  const config = enabled.find((c) => c.id === configId);

  useEffect(() => {
    let current = true;
    if (config) void loadSlicePresets(accountId, config).then((list) => current && setPresets(list));
    else setPresets([]);
    return () => {
      current = false;
    };
  }, [accountId, config]);

  // The chosen printer brings its own preset (none when it has none: another printer's would
  // slice for the wrong machine); the print and filament presets stay as chosen.
  useEffect(() => {
    let current = true;
    if (!printerId) return;
    void loadPresetPrinter(accountId, printerId).then((printer) => {
      const own = printer ? printerPresetOf(printer, presets) : null;
      if (current) setChosen((c) => ({ ...c, printer: own?.path ?? "" }));
    }, (error) => console.warn("printer preset not read:", error));
    return () => {
      current = false;
    };
  }, [accountId, printerId, presets]);

  const choice: PresetChoice = Object.fromEntries(
    PRESET_KINDS.map((kind) => [kind, presets.find((p) => p.kind === kind && p.path === chosen[kind]) ?? null]),
  );

  const slice = async () => {
    const model = models.find((m) => m.id === modelId);
    if (!model || !config) return;
    setRunning(true);
    try {
      const stlPath = await resolveStoredStl(model.stl_path);
      const outcome = await sliceWithConfig({ configId: config.id, stlPath, presetFiles: presetFiles(choice) }, configs);
      setResult(outcome);
      const names = PRESET_KINDS.flatMap((kind) => (choice[kind] ? [choice[kind]!.name] : []));
      setHistory(addSliceHistory({
        id: uuidv4(), timestamp: new Date().toISOString(), slicerName: config.name, modelName: model.name,
        profileName: names.length > 0 ? names.join(" + ") : "(default)", result: outcome,
      }));
      if (outcome.success) {
        if (printerId && choice.printer) await rememberPrinterPreset(accountId, printerId, choice.printer).catch((e) => console.warn("printer preset not remembered:", e));
        toast.success(t("slicers.sliceSuccess"));
      } else toast.error(`${t("slicers.sliceError")}: ${outcome.error}`);
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setRunning(false);
    }
  };

  const minutes = (m: number) => `${formatNumber(m, 0, i18n.language)} min`;
  const columns: Column<SliceHistoryEntry>[] = [
    { key: "timestamp", header: t("common.date"), render: (e) => formatDate(e.timestamp, i18n.language) },
    { key: "slicerName", header: t("slicers.type"), render: (e) => <span translate="no">{e.slicerName}</span> },
    { key: "modelName", header: t("jobsPage.model"), render: (e) => <span translate="no">{e.modelName}</span> },
    { key: "profileName", header: t("slicers.selectProfile"), render: (e) => <span translate="no">{e.profileName === "(default)" ? t("slicers.defaultProfile") : e.profileName}</span> },
    {
      key: "result", header: t("slicers.result"), sortable: false,
      render: (e) => (e.result.success
        ? <span className="prod-pill prod-pill-finished">✓ {e.result.printTimeMinutes != null ? minutes(e.result.printTimeMinutes) : "OK"}</span>
        : <span className="prod-pill prod-pill-cancelled" title={e.result.error}>✗</span>),
    },
  ];

  return (
    <>
      <section className="prod-card" aria-label={t("slicers.quickSlice")}>
        <h2>{t("slicers.quickSlice")}</h2>
        <div className="prod-row">
          <select aria-label={t("slicers.selectModel")} value={modelId} onChange={(e) => setModelId(e.target.value)}>
            <option value="">{t("slicers.selectModel")}</option>
            {models.map((m) => <option key={m.id} value={m.id} translate="no">{m.name}</option>)}
          </select>
          <select aria-label={t("slicers.selectSlicer")} value={configId} onChange={(e) => { setConfigId(e.target.value); setChosen({}); }}>
            <option value="">{t("slicers.selectSlicer")}</option>
            {enabled.map((c) => <option key={c.id} value={c.id} translate="no">{c.name}</option>)}
          </select>
          {PRESET_KINDS.map((kind) => (
            <select key={kind} aria-label={t(PRESET_LABELS[kind])} value={chosen[kind] ?? ""} onChange={(e) => {
              const path = e.target.value;
              setChosen((c) => ({ ...c, [kind]: path }));
            }}>
              <option value="">{`${t(PRESET_LABELS[kind])}: ${t("slicers.defaultProfile")}`}</option>
              {presets.filter((p) => p.kind === kind).map((p) => <option key={p.path} value={p.path} title={p.path} translate="no">{p.name}</option>)}
            </select>
          ))}
          <button type="button" className="btn btn-primary" disabled={!modelId || !config || running} onClick={slice}>
            {running ? <><Loader2 size={14} className="spin" aria-hidden="true" /> {t("slicers.slicing")}</> : t("slicers.slice")}
          </button>
        </div>
        {config && !choice.printer && <p className="prod-note">{t("slicers.noPrinterPreset")}</p>}
        {result && (
          <div className={`prod-result ${result.success ? "ok" : "failed"}`} role="status" data-testid="slice-result">
            {result.success ? <strong>✓ {t("slicers.sliceSuccess")}</strong> : <strong>✗ {t("slicers.sliceError")}</strong>}
            {result.success && result.gcodeFile && <span>{t("slicers.gcodeFile")}: <span className="prod-path" translate="no">{result.gcodeFile}</span></span>}
            {result.success && result.printTimeMinutes != null && <span>{t("printJobs.duration")}: {formatNumber(result.printTimeMinutes, 0, i18n.language)}</span>}
            {result.success && result.filamentUsedG != null && <span>{t("printJobs.filamentUsed")}: {formatNumber(result.filamentUsedG, 2, i18n.language)}</span>}
            {result.success && result.printerModel && <span>{t("slicers.slicedFor")}: <span translate="no">{result.printerModel}</span></span>}
            {!result.success && <span translate="no">{result.error}</span>}
          </div>
        )}
      </section>
      {history.length > 0 && (
        <section className="prod-card" aria-label={t("slicers.history")}>
          <h2>{t("slicers.history")}</h2>
          <DataTable columns={columns} rows={history} rowKey={(e) => e.id} pageSize={10} />
        </section>
      )}
    </>
  );
}
