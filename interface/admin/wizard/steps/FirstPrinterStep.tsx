import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../../shell/auth";
import { distinctPrinters, parsePrinterProfile, type PrinterProfileRecord } from "../profileParsers";
import { slicerProfileSource } from "../slicerProfileSource";
import { createFirstPrinter, type FirstPrinter } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";
import { useStepAction } from "./useStepAction";

const PROFILE_SLICERS = ["PrusaSlicer", "OrcaSlicer", "BambuStudio", "AnycubicSlicerNext"];

/** Printer records from the installed slicers' printer profiles; unreadable files and slicers are skipped. */
export async function scanPrinterProfiles(source = slicerProfileSource): Promise<PrinterProfileRecord[]> {
  const records: PrinterProfileRecord[] = [];
  for (const slicer of PROFILE_SLICERS) {
    try {
      for (const file of (await source.listSlicerProfiles(slicer)).filter((f) => f.kind === "printer")) {
        try {
          const record = parsePrinterProfile(file.absolutePath, await source.readSlicerProfile(file.absolutePath), slicer);
          if (record) records.push(record);
        } catch {
          // One unreadable profile does not end the scan.
        }
      }
    } catch {
      // Nor does one slicer.
    }
  }
  return distinctPrinters(records);
}

export default function FirstPrinterStep(props: StepProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [form, setForm] = useState<FirstPrinter>({ name: "", model: "", nozzle: "0.4", bedX: "220", bedY: "220" });
  const [list, setList] = useState<PrinterProfileRecord[] | null>(null);
  const [scanning, setScanning] = useState(false);
  const { busy, error, setError, run } = useStepAction(props.onNext);
  // Kept as its text key, so that it follows a change of language.
  const [scanNote, setScanNote] = useState<string | null>(null);
  const set = (key: keyof FirstPrinter) => (e: { target: { value: string } }) => {
    const value = e.target.value;
    setForm((f) => ({ ...f, [key]: value }));
  };

  const scan = async () => {
    setScanning(true);
    setError(null);
    setScanNote(null);
    try {
      const found = await scanPrinterProfiles();
      if (found.length === 0) setScanNote("wizard.printer.noProfiles");
      else setList(found);
    } catch (e) {
      setError(`⚠️ ${String(e instanceof Error ? e.message : e)}`);
    } finally {
      setScanning(false);
    }
  };

  const choose = (r: PrinterProfileRecord) => {
    setForm({ name: r.model || r.name, model: r.model, nozzle: String(r.nozzleDiameter), bedX: String(r.bedSizeX), bedY: String(r.bedSizeY) });
    setList(null);
  };

  const next = () =>
    run(async () => {
      const problem = await createFirstPrinter(user?.id ?? null, form);
      return problem === "required" ? t("wizard.fields.nameRequired") : problem;
    });

  return (
    <StepFrame {...props} title={t("wizard.steps.first_printer")} error={error ?? (scanNote && t(scanNote))} busy={busy} onNextClick={() => void next()}>
      <button type="button" className="btn" disabled={scanning} onClick={() => void scan()}>
        {scanning ? t("wizard.printer.scanning") : t("wizard.printer.scan")}
      </button>
      {list && (
        <div className="wizard-manual">
          <div className="row">
            <strong>{t("wizard.printer.choose")}</strong>
            <button type="button" className="btn" aria-label={t("common.close")} onClick={() => setList(null)}>
              ✕
            </button>
          </div>
          {list.map((r) => (
            <button key={r.profilePath} type="button" className="btn-plain" onClick={() => choose(r)}>
              {r.model || r.name}{" "}
              <span className="muted">
                {r.bedSizeX}×{r.bedSizeY}mm · Ø{r.nozzleDiameter}mm · {r.slicerName}
              </span>
            </button>
          ))}
        </div>
      )}
      <div className="settings-form">
        <Field label={t("wizard.fields.printerName")}>
          <input name="printerName" value={form.name} placeholder={t("wizard.printer.namePlaceholder")} onChange={set("name")} />
        </Field>
        <Field label={t("wizard.printer.model")}>
          <input name="model" value={form.model} placeholder={t("wizard.printer.modelPlaceholder")} onChange={set("model")} />
        </Field>
        <Field label={t("wizard.printer.nozzle")}>
          <input name="nozzle" type="number" step="0.1" value={form.nozzle} onChange={set("nozzle")} />
        </Field>
        <Field label={t("wizard.printer.bedX")}>
          <input name="bedX" type="number" value={form.bedX} onChange={set("bedX")} />
        </Field>
        <Field label={t("wizard.printer.bedY")}>
          <input name="bedY" type="number" value={form.bedY} onChange={set("bedY")} />
        </Field>
      </div>
    </StepFrame>
  );
}
