// Where the farm connects its slicers: configured slicers with versions, detection,
// the quick slice and its history, launching, printer import and the folder watch.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Loader2, Plus, Search } from "lucide-react";
import { useLocation } from "react-router";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { initialPrinterChoice, rememberPrinterChoice } from "../sliceHistory";
import { readSlicerVersion, type SlicerConfig } from "../slicerRuns";
import { deleteSlicerConfig, detectSlicers, loadSlicerConfigs, saveSlicerConfig } from "../slicerSetup";
import { ConfiguredSlicers, DetectedSlicers } from "./ConfiguredSlicers";
import { QuickSlice } from "./QuickSlice";
import { SlicerConfigDialog } from "./SlicerConfigDialog";
import { ImportPrinters, LaunchSlicers, WatchFolder } from "./SlicerTools";
import { listPrinterChoices, listSliceableModels, type PrinterChoice, type SliceableModel } from "./slicersQueries";
import "../productionPages.css";

export default function SlicersPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const location = useLocation();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("slicers", "edit");
  const canDelete = canAccess("slicers", "delete");
  const [printers, setPrinters] = useState<PrinterChoice[]>([]);
  const [printer, setPrinter] = useState(() => initialPrinterChoice(window.location.hash));
  const [configs, setConfigs] = useState<SlicerConfig[]>([]);
  const [versions, setVersions] = useState<Map<string, string | null>>(new Map());
  const [models, setModels] = useState<SliceableModel[]>([]);
  const [candidates, setCandidates] = useState<SlicerConfig[]>([]);
  const [detecting, setDetecting] = useState(false);
  const [dialog, setDialog] = useState<{ editing: SlicerConfig | null } | null>(null);
  const loadRound = useRef(0);

  const load = useCallback(async () => {
    if (!accountId) return;
    const round = ++loadRound.current;
    try {
      const [list, printerRows, modelRows] = await Promise.all([loadSlicerConfigs(accountId), listPrinterChoices(accountId), listSliceableModels(accountId)]);
      if (round !== loadRound.current) return;
      setConfigs(list);
      setPrinters(printerRows);
      setModels(modelRows);
      setVersions(new Map());
      // Each version fills its cell when it answers; a slow program holds up nothing else.
      for (const c of list) {
        void readSlicerVersion(c).then((version) => {
          if (round === loadRound.current) setVersions((m) => new Map(m).set(c.id, version));
        });
      }
    } catch (error) {
      toast.error(errorText(error, t));
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps -- reloads follow the account only

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => {
    const at = location.search || "";
    const fromAddress = new URLSearchParams(at).get("printer");
    if (fromAddress) setPrinter(fromAddress);
  }, [location.search]);
  useEffect(() => rememberPrinterChoice(printer), [printer]);

  if (!accountId) return null;

  const detect = async () => {
    setDetecting(true);
    try {
      const found = await detectSlicers();
      setCandidates(found);
      if (found.length === 0) toast.notify(t("slicers.notFound"), "info");
      else toast.success(`${t("slicers.detected")}: ${found.length}`);
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t("slicers.detectFailed"));
    } finally {
      setDetecting(false);
    }
  };
  const addCandidate = async (c: SlicerConfig) => {
    try {
      await saveSlicerConfig(accountId, { ...c, type: c.type || "prusaslicer", name: c.name || "Slicer", executablePath: c.executablePath || "", enabled: true });
      setCandidates((list) => list.filter((x) => x.executablePath !== c.executablePath));
      await load();
      toast.success(t("common.success"));
    } catch (error) {
      console.error("addDetected error:", error);
      toast.error(errorText(error, t));
    }
  };
  const remove = async (c: SlicerConfig) => {
    try {
      await deleteSlicerConfig(accountId, c.id);
      await load();
      toast.success(t("common.success"));
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const actions = (
    <div className="prod-row">
      <select aria-label={t("slicers.selectPrinter")} value={printer} onChange={(e) => setPrinter(e.target.value)}>
        <option value="">{t("slicers.selectPrinter")}</option>
        {printers.map((p) => <option key={p.id} value={p.id} translate="no">{p.name}</option>)}
      </select>
      <button type="button" className="btn" onClick={detect} disabled={detecting}>
        {detecting ? <Loader2 size={14} className="spin" aria-hidden="true" /> : <Search size={14} aria-hidden="true" />} {t("slicers.detect")}
      </button>
      {canEdit && (
        <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}>
          <Plus size={14} aria-hidden="true" /> {t("slicers.add")}
        </button>
      )}
    </div>
  );

  return (
    <div className="prod-page">
      <PageHeader title={t("slicers.title")} subtitle={t("slicers.subtitle")} actions={actions} />
      <DetectedSlicers candidates={candidates} onAdd={addCandidate} canEdit={canEdit} />
      <ConfiguredSlicers
        configs={configs} versions={versions} canEdit={canEdit} canDelete={canDelete}
        onEdit={(c) => setDialog({ editing: c })} onDelete={remove}
      />
      <QuickSlice accountId={accountId} configs={configs} models={models} printerId={printer} />
      <div className="prod-grid-2">
        <LaunchSlicers configs={configs} />
        <ImportPrinters accountId={accountId} canEdit={canEdit} />
      </div>
      <WatchFolder />
      <SlicerConfigDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void load();
        }}
      />
    </div>
  );
}
