// The printer form: every register field, the default slicer, the failure-
// detection printer, the clear-bed G-code with its test, and the picture.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { ComboSelect } from "../../shell/components/ComboSelect";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useOpening } from "../../shell/components/useOpening";
import { useToast } from "../../shell/notices/ToastProvider";
import { sendPrinterGcode } from "../../planning/autoPrint";
import { getObicoConfig, MappingNeedsEndpoint, obicoClient, savePrinterMapping, type ObicoPrinter } from "../failureDetection/obicoClient";
import { BED_TYPES, brandLifetimeHours, CLEAR_BED_TEMPLATES, nozzleMaterialChoices, nozzleMaterialText, PRINTER_STATUSES, SLICERS } from "../register/printerRules";
import { NEW_PRINTER_FORM, printerExtras, printerFormOf, savePrinter, type PrinterForm, type PrinterRow } from "../register/printersQueries";
import { printsResin } from "../../planning/printerTechnology";
import { PrinterPictureDialog } from "./PrinterPictureDialog";
import { failureText } from "../fleetErrors";
import { failureNotice } from "../../shell/notices/errorText";
import { MAX_NAME_LENGTH, MAX_NOTE_LENGTH } from "../../shell/textBounds";

export interface PrinterDialogProps {
  open: boolean;
  accountId: string;
  editing: PrinterRow | null;
  obicoPrinterId: string | null;
  /** The default slicer and the failure-detection printer are kept in the printer's endpoint: without one neither can be chosen. */
  hasEndpoint: boolean;
  brands: string[];
  models: string[];
  locations: string[];
  bedTypes: string[];
  onClose(): void;
  onSaved(): void;
  onPictureChanged(): void;
}

export function PrinterDialog({ open, accountId, editing, obicoPrinterId, hasEndpoint, brands, models, locations, bedTypes, onClose, onSaved, onPictureChanged }: PrinterDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<PrinterForm>(NEW_PRINTER_FORM);
  const [saving, setSaving] = useState(false);
  const [obicoPrinters, setObicoPrinters] = useState<ObicoPrinter[]>([]);
  const [obicoId, setObicoId] = useState("");
  const [picture, setPicture] = useState(false);
  // The printer whose slicer and clear-bed G-code have arrived: until then those fields and the
  // save wait, since a choice made earlier would be overwritten and a save would clear both.
  const [extrasFor, setExtrasFor] = useState<string | null>(null);
  const extrasReady = !editing || extrasFor === editing.id;
  const fields = useFieldErrors(open);

  useOpening(open, editing, (printer) => {
    setObicoId(obicoPrinterId ?? "");
    setObicoPrinters([]);
    setExtrasFor(null);
    setForm(printer ? printerFormOf(printer, { defaultSlicer: "", clearBedGcode: "" }) : NEW_PRINTER_FORM);
  });
  useEffect(() => {
    if (!open || !editing) return;
    let live = true;
    // A failed read answers empty values, never an error.
    void printerExtras(accountId, editing.id).then((extras) => {
      if (!live) return;
      setForm((f) => ({ ...f, default_slicer: extras.defaultSlicer, clear_bed_gcode: extras.clearBedGcode }));
      setExtrasFor(editing.id);
    });
    return () => {
      live = false;
    };
  }, [open, editing, accountId]);
  // The page may learn the printer's failure-detection mapping after the dialog opened.
  useEffect(() => {
    if (open) setObicoId(obicoPrinterId ?? "");
  }, [open, obicoPrinterId]);

  const set = (key: keyof PrinterForm, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const setBrand = (brand: string) =>
    setForm((f) => {
      const hours = brandLifetimeHours(brand);
      return { ...f, brand, expected_lifetime_h: f.expected_lifetime_h === "" && hours !== null ? String(hours) : f.expected_lifetime_h };
    });
  const input = (key: keyof PrinterForm, label: string, extra: Record<string, unknown> = {}) => (
    <label className="fleet-field">{label}
      <input name={key} maxLength={MAX_NAME_LENGTH} value={form[key]} onChange={(e) => set(key, e.target.value)} {...extra} {...fields.input(key)} />
      {fields.message(key)}
    </label>
  );

  const fetchObico = async () => {
    try {
      const config = await getObicoConfig();
      setObicoPrinters(config ? await obicoClient.listPrinters(config.server_url, config.api_key) : []);
    } catch {
      setObicoPrinters([]);
    }
  };
  const chooseObico = async (value: string) => {
    if (!editing || !hasEndpoint) return;
    const before = obicoId;
    setObicoId(value);
    try {
      await savePrinterMapping(editing.id, value || null, accountId);
    } catch (error) {
      // What shows is what is stored.
      setObicoId(before);
      toast.error(error instanceof MappingNeedsEndpoint ? t("printers.errors.obicoNeedsConnection") : failureNotice(error, t));
    }
  };
  const testClearBed = async () => {
    if (!editing) return;
    const sent = await sendPrinterGcode(accountId, editing.id, form.clear_bed_gcode);
    if (sent) toast.success(t("continuousPrinting.testClearBedSuccess"));
    else toast.error(t("continuousPrinting.testClearBedError"));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || !extrasReady) return;
    setSaving(true);
    fields.clear();
    try {
      await savePrinter(accountId, editing, form);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      if (!fields.take(error)) toast.error(failureText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const lifetimeHint = String(brandLifetimeHours(form.brand) ?? 5000);
  const footer = <ModalSaveFooter onCancel={onClose} saving={saving || !extrasReady} />;
  return (
    <Modal open={open} size="lg" title={t(editing ? "printers.edit" : "printers.add")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="fleet-form">
        <label className="fleet-field wide">{t("printers.name")} *
          <input name="name" autoFocus maxLength={MAX_NAME_LENGTH} value={form.name} onChange={(e) => set("name", e.target.value)} {...fields.input("name")} />
          {fields.message("name")}
        </label>
        <label className="fleet-field">{t("printers.brand")}
          <ComboSelect value={form.brand} onChange={setBrand} options={brands} placeholder="Bambu Lab, Prusa..." />
        </label>
        <label className="fleet-field">{t("printers.model")}
          <ComboSelect value={form.model} onChange={(v) => set("model", v)} options={models} placeholder="X1 Carbon, MK4..." />
        </label>
        {input("power_w", t("printers.power"), { type: "number", min: 0, step: 1 })}
        {input("build_volume", t("printers.buildVolume"), { placeholder: "256x256x256 mm" })}
        {input("nozzle_diameter_mm", t("printers.nozzleDiameter"), { type: "number", step: 0.1, min: 0 })}
        <label className="fleet-field">{t("printers.nozzleMaterial")}
          <select name="nozzle_material" value={form.nozzle_material} onChange={(e) => set("nozzle_material", e.target.value)}>
            {nozzleMaterialChoices(editing?.nozzle_material).map((m) => <option key={m} value={m}>{nozzleMaterialText(m, t)}</option>)}
          </select>
        </label>
        {/* A resin printer is told by its vat; stored values show whatever the material. */}
        {(printsResin({ nozzle_material: form.nozzle_material }) || form.vat_volume_ml !== "" || form.default_exposure_s !== "") && (
          <>
            {input("vat_volume_ml", t("printers.vatVolume"), { type: "number", step: 10, min: 0 })}
            {input("default_exposure_s", t("printers.exposure"), { type: "number", step: 0.1, min: 0 })}
          </>
        )}
        <label className="fleet-field">{t("printers.bedType")}
          <ComboSelect value={form.bed_type} onChange={(v) => set("bed_type", v)} options={[...new Set([...bedTypes, ...BED_TYPES])]} placeholder="PEI, Glass..." />
        </label>
        {input("firmware", t("printers.firmware"), { placeholder: "Marlin, Klipper..." })}
        <label className="fleet-field">{t("printers.location")}
          <ComboSelect value={form.location} onChange={(v) => set("location", v)} options={locations} placeholder="Biuro, Garaż..." />
        </label>
        {input("serial_number", t("printers.serialNumber"))}
        {input("purchase_date", t("printers.purchaseDate"), { type: "date" })}
        {input("purchase_price", t("printers.purchasePrice"), { type: "number", step: 0.01, min: 0 })}
        <label className="fleet-field" title={t("printers.tooltip_expected_lifetime")}>{`${t("printers.expectedLifetime")} ⓘ`}
          <input name="expected_lifetime_h" type="number" step="any" placeholder={lifetimeHint} value={form.expected_lifetime_h} onChange={(e) => set("expected_lifetime_h", e.target.value)}
            {...fields.input("expected_lifetime_h")} />
          {fields.message("expected_lifetime_h")}
        </label>
        <label className="fleet-field">{t("common.status")}
          <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)}>
            {PRINTER_STATUSES.map((s) => <option key={s} value={s}>{t(`printers.statusWord.${s}`)}</option>)}
          </select>
        </label>
        <label className="fleet-field">{t("printers.defaultSlicer")}
          <select name="default_slicer" value={form.default_slicer} disabled={!extrasReady || (!hasEndpoint && !form.default_slicer)} onChange={(e) => set("default_slicer", e.target.value)}
            {...fields.input("default_slicer")}>
            <option value="">{t("printers.noSlicer")}</option>
            {SLICERS.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
          </select>
          {fields.message("default_slicer") ?? (!hasEndpoint && <span className="fleet-hint">{t("printers.errors.slicerNeedsConnection")}</span>)}
        </label>
        <div className="fleet-field">
          <label htmlFor="obico-printer">{t("printers.obicoPrinter")}</label>
          <div className="fleet-actions">
            <select id="obico-printer" name="obico_printer_id" value={obicoId} disabled={!hasEndpoint} aria-describedby={hasEndpoint ? undefined : "obico-needs-connection"}
              onChange={(e) => void chooseObico(e.target.value)}>
              <option value="">—</option>
              {obicoId && !obicoPrinters.some((p) => String(p.id) === obicoId) && <option value={obicoId}>{`#${obicoId}`}</option>}
              {obicoPrinters.map((p) => <option key={String(p.id)} value={String(p.id)}>{`${String(p.name ?? "")} (#${String(p.id)})`}</option>)}
            </select>
            <button type="button" className="btn" disabled={!hasEndpoint} onClick={() => void fetchObico()}>{t("printers.obicoPrinterFetch")}</button>
          </div>
          {!hasEndpoint && <span id="obico-needs-connection" className="fleet-hint">{t("printers.errors.obicoNeedsConnection")}</span>}
        </div>
        <div className="fleet-field wide">
          <label htmlFor="clear-bed">{t("continuousPrinting.clearBedGcode")}</label>
          <select aria-label={t("continuousPrinting.clearBedTemplate")} value="" disabled={!extrasReady} onChange={(e) => e.target.value && set("clear_bed_gcode", CLEAR_BED_TEMPLATES[e.target.value])}>
            <option value="">{t("continuousPrinting.clearBedTemplate")}</option>
            {Object.keys(CLEAR_BED_TEMPLATES).map((key) => <option key={key} value={key}>{t(key)}</option>)}
          </select>
          <textarea id="clear-bed" name="clear_bed_gcode" className="mono" rows={6} value={form.clear_bed_gcode} disabled={!extrasReady} onChange={(e) => set("clear_bed_gcode", e.target.value)} />
          {!form.clear_bed_gcode.trim() && <span className="fleet-hint">{t("continuousPrinting.clearBedRequired")}</span>}
          {editing && (
            <button type="button" className="btn" disabled={!form.clear_bed_gcode.trim()} onClick={() => void testClearBed()}>
              {t("continuousPrinting.testClearBed")}
            </button>
          )}
        </div>
        <label className="fleet-field wide">{t("common.notes")}
          <textarea name="notes" maxLength={MAX_NOTE_LENGTH} value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
        {editing && (
          <div className="fleet-field wide">
            <button type="button" className="btn" onClick={() => setPicture(true)}>{t("printers.image.title", "Printer Image")}</button>
          </div>
        )}
      </div>
      {editing && <PrinterPictureDialog open={picture} accountId={accountId} printer={editing} onClose={() => setPicture(false)} onChanged={onPictureChanged} />}
    </Modal>
  );
}
