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
  const set = (key: keyof FirstPrinter) => (e: { target: { value: string } }) => setForm((f) => ({ ...f, [key]: e.target.value }));

  const scan = async () => {
    setScanning(true);
    setError(null);
    try {
      const found = await scanPrinterProfiles();
      if (found.length === 0) setError("Nie znaleziono profili drukarek w zainstalowanych slicerach.");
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
    <StepFrame {...props} title={t("wizard.steps.first_printer")} error={error} busy={busy} onNextClick={() => void next()}>
      <button type="button" className="btn" disabled={scanning} onClick={() => void scan()}>
        {scanning ? " Szukam profili..." : " Importuj drukarkę z profili slicera"}
      </button>
      {list && (
        <div className="wizard-manual">
          <div className="row">
            <strong>Wybierz drukarkę z profili slicera</strong>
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
          <input name="printerName" value={form.name} placeholder="np. Bambu Lab P1S" onChange={set("name")} />
        </Field>
        <Field label="Model">
          <input name="model" value={form.model} placeholder="np. Anycubic Kobra 2" onChange={set("model")} />
        </Field>
        <Field label="Dysza (mm)">
          <input name="nozzle" type="number" step="0.1" value={form.nozzle} onChange={set("nozzle")} />
        </Field>
        <Field label="Stół X (mm)">
          <input name="bedX" type="number" value={form.bedX} onChange={set("bedX")} />
        </Field>
        <Field label="Stół Y (mm)">
          <input name="bedY" type="number" value={form.bedY} onChange={set("bedY")} />
        </Field>
      </div>
    </StepFrame>
  );
}
