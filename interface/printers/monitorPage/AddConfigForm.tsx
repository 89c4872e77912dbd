// Adding a printer to the monitor: its protocol, address, key, interval and camera.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useSavingAction } from "../../shell/components/useSavingAction";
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
  const fields = useFieldErrors();
  const { saving, save } = useSavingAction(fields);
  const [printerId, setPrinterId] = useState("");
  const [protocol, setProtocol] = useState("octoprint");
  const [baseUrl, setBaseUrl] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [webcamUrl, setWebcamUrl] = useState("");

  const submit = (event: FormEvent) => {
    event.preventDefault();
    // The interval as typed: a text that is no whole number of at least 5 is refused beside the field.
    const pollIntervalSeconds = Number(interval.trim().replace(",", ".")) || Number.NaN;
    void save(
      () => addMonitorConfig(accountId, { printerId, protocol, baseUrl, apiKey, pollIntervalSeconds, webcamUrl }),
      () => {
        setPrinterId("");
        setBaseUrl("");
        setApiKey("");
        setWebcamUrl("");
        onAdded();
      },
    );
  };
  const field = (name: string) => ({ name, ...fields.input(name) });
  return (
    <form className="fleet-page" onSubmit={submit} noValidate data-testid="monitor-config-form">
      <div className="fleet-toolbar">
        <button type="button" className="btn" onClick={onBack}><ArrowLeft size={14} aria-hidden="true" /> {t("common.back")}</button>
      </div>
      <div className="fleet-form">
        <label className="fleet-field">{t("printerMonitorPage.printer")}
          <select {...field("printer_id")} value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
            <option value="">—</option>
            {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
          {fields.message("printer_id")}
        </label>
        <label className="fleet-field">{t("printerMonitorPage.protocol")}
          <select {...field("protocol")} value={protocol} onChange={(e) => setProtocol(e.target.value)}>
            <option value="octoprint">OctoPrint</option>
            <option value="moonraker">Moonraker (Klipper)</option>
          </select>
          {fields.message("protocol")}
        </label>
        <label className="fleet-field">{t("printerMonitorPage.baseUrl")}
          <input {...field("base_url")} placeholder="http://192.168.1.100:5000" value={baseUrl} onChange={(e) => setBaseUrl(e.target.value)} />
          {fields.message("base_url")}
        </label>
        <label className="fleet-field">{t("printerMonitorPage.apiKey")}
          <input name="api_key" type="password" autoComplete="off" value={apiKey} onChange={(e) => setApiKey(e.target.value)} />
        </label>
        <label className="fleet-field">{t("printerMonitorPage.pollInterval")}
          <input {...field("poll_interval")} type="number" min={5} step={1} value={interval} onChange={(e) => onInterval(e.target.value)} />
          {fields.message("poll_interval")}
        </label>
        <label className="fleet-field">{t("printerMonitorPage.webcamUrl")}
          <input {...field("webcam_url")} placeholder="http://192.168.1.100/webcam/?action=stream" value={webcamUrl} onChange={(e) => setWebcamUrl(e.target.value)} />
          {fields.message("webcam_url")}
        </label>
      </div>
      <div className="fleet-toolbar">
        <button type="submit" className="btn btn-primary" disabled={saving}>{t("common.save")}</button>
      </div>
    </form>
  );
}
