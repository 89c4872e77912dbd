// The panel's connections: linked cloud accounts with the import of their
// printers, the network scan with its import, and the fleet's live states.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Plus, Radar, Trash2 } from "lucide-react";
import { invoke } from "../../shell/host";
import { useToast } from "../../shell/notices/ToastProvider";
import { deleteCloudAccount, listCloudAccounts, type CloudAccount, type CloudPlatform } from "../clouds/cloudAccounts";
import { importCloudPrinters, importLanPrinter, type DiscoveredPrinter } from "../clouds/cloudImport";
import { listPrinters, type PrinterRow } from "../register/printersQueries";
import { AddCloudAccountDialog } from "./AddCloudAccountDialog";
import { FleetStatus } from "./FleetStatus";
import { useBambuMqtt } from "./useBambuMqtt";
import { failureText } from "../fleetErrors";

type CloudTab = "bambu" | "prusa" | "anycubic" | "lan";
const PLATFORM_OF_TAB: Record<Exclude<CloudTab, "lan">, CloudPlatform> = { bambu: "bambu_lab", prusa: "prusa_connect", anycubic: "anycubic_cloud" };
const TAB_NAMES: Record<CloudTab, string> = { bambu: "Bambu Lab", prusa: "Prusa Connect", anycubic: "Anycubic Cloud", lan: "LAN" };

export interface ConnectionsTabProps {
  accountId: string;
  printerId: string;
  onFleetChanged(): void;
}

export function ConnectionsTab({ accountId, printerId, onFleetChanged }: ConnectionsTabProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [tab, setTab] = useState<CloudTab>("bambu");
  const [accounts, setAccounts] = useState<CloudAccount[]>([]);
  const [version, setVersion] = useState(0);
  const [adding, setAdding] = useState(false);
  const [found, setFound] = useState<DiscoveredPrinter[]>([]);
  const [scanning, setScanning] = useState(false);
  const [printers, setPrinters] = useState<PrinterRow[]>([]);
  useBambuMqtt(accountId, version);

  const reload = useCallback(() => {
    listCloudAccounts(accountId).then(setAccounts, () => setAccounts([]));
    listPrinters(accountId).then(setPrinters, () => setPrinters([]));
  }, [accountId]);
  useEffect(reload, [reload, version]);

  const changed = () => {
    setVersion((v) => v + 1);
    onFleetChanged();
  };
  const importFrom = async (account: CloudAccount) => {
    try {
      const outcome = await importCloudPrinters(accountId, account.id);
      if (outcome.errors.length > 0) toast.error(`${t("cloudPrinters.errors.importFailed")}: ${outcome.errors[0]}`);
      else toast.success(t("cloudPrinters.imported", { count: outcome.imported }));
    } catch (error) {
      toast.error(`${t("cloudPrinters.errors.importFailed")}: ${error instanceof Error ? error.message : String(error)}`);
    }
    changed();
  };
  const remove = async (account: CloudAccount) => {
    try {
      await deleteCloudAccount(accountId, account.id);
    } catch (error) {
      toast.error(failureText(error, t));
    }
    changed();
  };
  const scan = async () => {
    setScanning(true);
    try {
      const list = await invoke<DiscoveredPrinter[]>("scan_lan_printers");
      setFound(list);
      toast.success(`${t("cloudPrinters.scanLan")}: ${list.length}`);
    } catch {
      toast.error(t("cloudPrinters.errors.scanFailed"));
    } finally {
      setScanning(false);
    }
  };
  const importLan = async (printer: DiscoveredPrinter) => {
    try {
      await importLanPrinter(accountId, printer);
      toast.success(t("cloudPrinters.connectionSuccess"));
    } catch {
      toast.error(t("cloudPrinters.errors.importFailed"));
    }
    changed();
  };

  const shown = tab === "lan" ? [] : accounts.filter((a) => a.platform === PLATFORM_OF_TAB[tab]);
  return (
    <div className="fleet-page">
      <div className="fleet-toolbar" role="tablist" aria-label={t("printers.tabConnections")}>
        {(Object.keys(TAB_NAMES) as CloudTab[]).map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={tab === id ? "btn btn-primary" : "btn"} onClick={() => setTab(id)}>{TAB_NAMES[id]}</button>
        ))}
        <button type="button" className="btn" disabled={scanning} onClick={() => void scan()}><Radar size={14} aria-hidden="true" /> {t("cloudPrinters.scanLanButton")}</button>
      </div>
      {tab !== "lan" && (
        <section>
          <div className="fleet-toolbar">
            <button type="button" className="btn" onClick={() => setAdding(true)}><Plus size={14} aria-hidden="true" /> {t("cloudPrinters.addAccount")}</button>
          </div>
          {shown.length === 0 ? <p className="muted">{t("cloudPrinters.noAccounts")}</p> : (
            <ul className="fleet-list">
              {shown.map((a) => (
                <li key={a.id} data-testid={`cloud-account-${a.id}`}>
                  <span translate="no">{a.email}</span>
                  <span className={a.status === "connected" ? "fleet-pill ok" : "fleet-pill bad"}>{t(`cloudPrinters.status.${a.status}`)}</span>
                  <span className="fleet-actions">
                    <button type="button" className="fleet-icon-btn" onClick={() => void importFrom(a)}><Download size={14} aria-hidden="true" /> {t("cloudPrinters.buttons.import")}</button>
                    <button type="button" className="fleet-icon-btn danger" aria-label={t("common.delete")} title={t("common.delete")} onClick={() => void remove(a)}><Trash2 size={14} aria-hidden="true" /></button>
                  </span>
                </li>
              ))}
            </ul>
          )}
          <AddCloudAccountDialog open={adding} accountId={accountId} platform={PLATFORM_OF_TAB[tab]} onClose={() => setAdding(false)} onAdded={() => { setAdding(false); changed(); }} />
        </section>
      )}
      {tab === "lan" && (
        <section>
          {found.length === 0 ? <p className="muted">{t(scanning ? "cloudPrinters.lan.scanning" : "cloudPrinters.lan.noPrinters")}</p> : (
            <ul className="fleet-list">
              {found.map((p) => (
                <li key={`${p.ip}:${p.port}`}>
                  <span translate="no">{`${p.name || p.ip} — ${p.ip}:${p.port}`}</span>
                  <span className="fleet-pill info">{p.firmware_type}</span>
                  <button type="button" className="fleet-icon-btn" onClick={() => void importLan(p)}><Download size={14} aria-hidden="true" /> {t("cloudPrinters.buttons.import")}</button>
                </li>
              ))}
            </ul>
          )}
        </section>
      )}
      <FleetStatus printers={printers} printerId={printerId} />
    </div>
  );
}
