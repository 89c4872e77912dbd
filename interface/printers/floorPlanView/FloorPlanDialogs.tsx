// The floor plan's small dialogs: creating the plan, placing a printer, adding
// a room element or a zone, and the room's size.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { ELEMENT_TYPES, ZONE_COLOURS } from "../floorPlan/floorPlanStore";

type Submit = (values: Record<string, string>) => void;

function FormDialog({ title, open, onClose, onSubmit, fields, saveLabel }: {
  title: string; open: boolean; onClose(): void; onSubmit: Submit; saveLabel?: string;
  fields: { name: string; label: string; initial: string; type?: string; options?: [string, string][] }[];
}) {
  const [values, setValues] = useState<Record<string, string>>(() => Object.fromEntries(fields.map((f) => [f.name, f.initial])));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit(values);
  };
  return (
    <Modal open={open} size="sm" title={title} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={false} saveLabel={saveLabel} />}>
      <div className="fleet-form">
        {fields.map((f) => (
          <label key={f.name} className="fleet-field wide">{f.label}
            {f.options ? (
              <select name={f.name} value={values[f.name]} onChange={(e) => { const value = e.target.value; setValues((v) => ({ ...v, [f.name]: value })); }}>
                {f.options.map(([value, label]) => <option key={value} value={value}>{label}</option>)}
              </select>
            ) : (
              <input name={f.name} type={f.type ?? "text"} step={f.type === "number" ? "any" : undefined} value={values[f.name]} onChange={(e) => { const value = e.target.value; setValues((v) => ({ ...v, [f.name]: value })); }} />
            )}
          </label>
        ))}
      </div>
    </Modal>
  );
}

export type PlanDialog = "create" | "printer" | "element" | "zone" | "grid" | null;

export interface FloorPlanDialogsProps {
  dialog: PlanDialog;
  unplaced: { id: string; name: string }[];
  room: { width: number; height: number };
  onClose(): void;
  onCreate(name: string, width: number, height: number): void;
  onPlacePrinter(id: string): void;
  onAddElement(type: string, label: string): void;
  onAddZone(name: string, type: string): void;
  onGrid(width: number, height: number): void;
}

export function FloorPlanDialogs(p: FloorPlanDialogsProps) {
  const { t } = useTranslation();
  const common = { open: true, onClose: p.onClose };
  switch (p.dialog) {
    case "create":
      return (
        <FormDialog {...common} title={t("floorPlan.wizardTitle")} saveLabel={t("floorPlan.wizardCreate")}
          fields={[{ name: "name", label: t("floorPlan.name"), initial: "Main Room" }, { name: "width", label: t("floorPlan.roomWidth"), initial: "10", type: "number" }, { name: "height", label: t("floorPlan.roomDepth"), initial: "8", type: "number" }]}
          onSubmit={(v) => p.onCreate(v.name, Number(v.width), Number(v.height))} />
      );
    case "printer":
      if (p.unplaced.length === 0) {
        return <Modal {...common} size="sm" title={t("floorPlan.addPrinter")}><p className="muted">{t("floorPlan.allPrintersPlaced")}</p></Modal>;
      }
      return (
        <FormDialog {...common} title={t("floorPlan.addPrinter")} fields={[{ name: "id", label: t("floorPlan.printer"), initial: p.unplaced[0].id, options: p.unplaced.map((u) => [u.id, u.name]) }]}
          onSubmit={(v) => p.onPlacePrinter(v.id)} />
      );
    case "element":
      return (
        <FormDialog {...common} title={t("floorPlan.addElement")}
          fields={[{ name: "type", label: t("floorPlan.elementType"), initial: "wall", options: ELEMENT_TYPES.map((e) => [e, t(`floorPlan.element_${e}`)]) }, { name: "label", label: t("floorPlan.elementName"), initial: "" }]}
          onSubmit={(v) => p.onAddElement(v.type, v.label)} />
      );
    case "zone":
      return (
        <FormDialog {...common} title={t("floorPlan.addZone")}
          fields={[{ name: "name", label: t("floorPlan.zoneName"), initial: "" }, { name: "type", label: t("floorPlan.zoneType"), initial: "printing", options: Object.keys(ZONE_COLOURS).map((z) => [z, t(`floorPlan.zoneType_${z}`)]) }]}
          onSubmit={(v) => p.onAddZone(v.name, v.type)} />
      );
    case "grid":
      return (
        <FormDialog {...common} title={t("floorPlan.gridSettings")}
          fields={[{ name: "width", label: t("floorPlan.roomWidth"), initial: String(p.room.width), type: "number" }, { name: "height", label: t("floorPlan.roomDepth"), initial: String(p.room.height), type: "number" }]}
          onSubmit={(v) => p.onGrid(Number(v.width), Number(v.height))} />
      );
    default:
      return null;
  }
}
