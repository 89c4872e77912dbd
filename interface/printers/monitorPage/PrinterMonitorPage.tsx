// The live control room: the printers' live cards with alerts and AutoPrint
// controls, one printer in detail, the detection history, the AutoPrint log,
// the form that adds a monitored printer, and the floor plan.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Plus, RefreshCw } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { Tabs } from "../../shell/components/Tabs";
import { AddressWatcher } from "../../shell/components/AddressWatcher";
import { readTabParam, writeTabParam } from "../../shell/components/tabUrl";
import { reloadIntervalMs } from "../monitor/monitorRules";
import { FloorPlanTab } from "../floorPlanView/FloorPlanTab";
import { AddConfigForm } from "./AddConfigForm";
import { AutoPrintLogs } from "./AutoPrintLogs";
import { DetectionHistory } from "./DetectionHistory";
import { LiveOverview } from "./LiveOverview";
import { MonitorDetail } from "./MonitorDetail";
import { useMonitorData } from "./useMonitorData";
import "../fleetPages.css";

type View = "overview" | "detail" | "config" | "detections" | "logs";

/** The views the address can name. */
const listedView = (tab: string | null): "detections" | "logs" | null => (tab === "detections" || tab === "logs" ? tab : null);

function LiveTab({ accountId, canEdit }: { accountId: string; canEdit: boolean }) {
  const { t } = useTranslation();
  const [view, setView] = useState<View>(() => listedView(readTabParam()) ?? "overview");
  // A link to the detections or the log while the page is shown opens it; one to the live tab leaves them.
  const followAddress = () => {
    const named = listedView(readTabParam());
    setView((current) => named ?? (current === "detections" || current === "logs" ? "overview" : current));
  };
  const [detail, setDetail] = useState<string | null>(null);
  const [interval, setIntervalText] = useState("30");
  const data = useMonitorData(accountId, reloadIntervalMs(interval), false);
  const nameOf = (id: string) => data.printers.find((p) => p.id === id)?.name ?? id.slice(0, 8);
  const choose = (next: View) => {
    setView(next);
    writeTabParam(next === "detections" || next === "logs" ? next : "live");
  };
  const viewButton = (id: View, label: string) => (
    <button type="button" className={view === id ? "btn btn-primary" : "btn"} aria-pressed={view === id} onClick={() => choose(id)}>{label}</button>
  );
  let body;
  if (view === "detail" && detail) {
    const webcam = data.configs.find((c) => c.printer_id === detail)?.webcam_url ?? null;
    body = <MonitorDetail accountId={accountId} printerId={detail} name={nameOf(detail)} webcamUrl={webcam} onBack={() => choose("overview")} />;
  } else if (view === "config" && canEdit) {
    body = <AddConfigForm accountId={accountId} printers={data.printers} interval={interval} onInterval={setIntervalText} onBack={() => choose("overview")} onAdded={() => { choose("overview"); data.reload(); }} />;
  } else if (view === "detections") body = <DetectionHistory accountId={accountId} printers={data.printers} />;
  else if (view === "logs") body = <AutoPrintLogs accountId={accountId} printers={data.printers} />;
  else if (data.loading) body = <Skeleton variant="line" count={6} />;
  else {
    body = (
      <LiveOverview
        accountId={accountId} statuses={data.statuses} nameOf={nameOf} configs={data.configs} alerts={data.alerts} jobsWithoutModel={data.jobsWithoutModel}
        autoPrint={data.autoPrint} printsToday={data.printsToday} canEdit={canEdit}
        onOpen={(id) => { setDetail(id); setView("detail"); }} onChanged={data.reload}
      />
    );
  }
  return (
    <div className="fleet-page">
      <AddressWatcher onChange={followAddress} />
      <div className="fleet-toolbar">
        {viewButton("overview", t("printerMonitorPage.overview"))}
        {viewButton("detections", t("printerMonitorPage.detections"))}
        {viewButton("logs", t("printerMonitorPage.logs"))}
        <button type="button" className="btn" aria-label={t("printerMonitorPage.refresh")} title={t("printerMonitorPage.refresh")} onClick={data.reload}><RefreshCw size={14} aria-hidden="true" /></button>
        {canEdit && view === "overview" && (
          <button type="button" className="btn btn-primary" data-testid="monitor-add-config" onClick={() => choose("config")}><Plus size={14} aria-hidden="true" /> {t("printerMonitorPage.addConfig")}</button>
        )}
      </div>
      {body}
    </div>
  );
}

export default function PrinterMonitorPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const [tab, setTab] = useState(() => (readTabParam() === "floor" ? "floor" : "live"));
  // The tab the address names, also when a link changes it while the page is shown ("/floor-plan").
  const followAddress = () => setTab(readTabParam() === "floor" ? "floor" : "live");
  if (!user) return null;
  if (!canAccess("printer_monitor", "view")) return <p className="muted">{t("common.noPermission")}</p>;
  const canEdit = canAccess("printer_monitor", "edit");
  const change = (next: string) => {
    setTab(next);
    writeTabParam(next);
  };
  return (
    <div className="fleet-page">
      <PageHeader title={t("printerMonitorPage.title")} subtitle={t("printerMonitorPage.subtitle")} />
      <AddressWatcher onChange={followAddress} />
      <Tabs
        tabs={[{ id: "live", label: t("printerMonitorPage.tabLive", "Live Status") }, { id: "floor", label: t("printerMonitorPage.tabFloor", "Plan hali") }]}
        activeTab={tab} onTabChange={change} syncUrl={false} keepMounted
      >
        <LiveTab accountId={user.id} canEdit={canEdit} />
        <FloorPlanTab accountId={user.id} active={tab === "floor"} />
      </Tabs>
    </div>
  );
}
