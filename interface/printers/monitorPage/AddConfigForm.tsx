// Adding a printer to the monitor: its protocol, address, key, interval and camera.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { useToast } from "../../shell/notices/ToastProvider";
import { addMonitorConfig } from "../monitor/monitorQueries";

export interface AddConfigFormProps {
  accountId: string;
  printers: { id: string; name: string }[];
  interval: string;
  onInterval(text: string): void;
  onBack(): void;
  onAdded(): void;
}

export function AddConfigForm({ accountId, printers, interval, onInterval, onBack, onAdded }: AddConfigFormProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [printerId, setPrinterId] = useState("");
  const [protocol, setProtocol] = useState("octoprint");
  const [baseUrl, setBaseUrl] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [webcamUrl, setWebcamUrl] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!printerId || !baseUrl.trim()) {
      toast.error(t("common.error"));
      return;
    }
    try {
      await addMonitorConfig(accountId, { printerId, protocol, baseUrl, apiKey, pollIntervalSeconds: Math.max(5, Math.round(Number(interval) || 30)), webcamUrl });
      toast.success(t("common.success"));
      setPrinterId("");
      setBaseUrl("");
      setApiKey("");
      setWebcamUrl("");
      onAdded();
    } catch {
      toast.error(t("common.error"));
    }
  };
  return (
    <form className="fleet-page" onSubmit={(e) => void submit(e)} data-testid="monitor-config-form">
      <div className="fleet-toolbar">
        <button type="button" className="btn" onClick={onBack}><ArrowLeft size={14} aria-hidden="true" /> {t("common.back")}</button>
      </div>
      <div className="fleet-form">
        <label className="fleet-field">{t("printerMonitorPage.printer")}
          <select name="printer_id" value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
            <option value="">—</option>
            {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
        </label>
        <label className="fleet-field">{t("printerMonitorPage.protocol")}
          <select name="protocol" value={protocol} onChange={(e) => setProtocol(e.target.value)}>
            <option value="octoprint">OctoPrint</option>
            <option value="moonraker">Moonraker (Klipper)</option>
          </select>
        </label>
        <label className="fleet-field">{t("printerMonitorPage.baseUrl")}
          <input name="base_url" placeholder="http://192.168.1.100:5000" value={baseUrl} onChange={(e) => setBaseUrl(e.target.value)} />
        </label>
        <label className="fleet-field">{t("printerMonitorPage.apiKey")}
          <input name="api_key" type="password" autoComplete="off" value={apiKey} onChange={(e) => setApiKey(e.target.value)} />
        </label>
        <label className="fleet-field">{t("printerMonitorPage.pollInterval")}
          <input name="poll_interval" type="number" min={5} step={1} value={interval} onChange={(e) => onInterval(e.target.value)} />
        </label>
        <label className="fleet-field">{t("printerMonitorPage.webcamUrl")}
          <input name="webcam_url" placeholder="http://192.168.1.100/webcam/?action=stream" value={webcamUrl} onChange={(e) => setWebcamUrl(e.target.value)} />
        </label>
      </div>
      <div className="fleet-toolbar">
        <button type="submit" className="btn btn-primary">{t("common.save")}</button>
      </div>
    </form>
  );
}
