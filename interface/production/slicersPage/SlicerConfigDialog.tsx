// Adding or editing one configured slicer: type, name, program (or sidecar name) and folders.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { FolderOpen } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { open } from "../../shell/host/dialog";
import { useToast } from "../../shell/notices/ToastProvider";
import { SLICER_TYPE_LABELS, SLICER_TYPES, saveSlicerConfig } from "../slicerSetup";
import type { SlicerConfig, SlicerType } from "../slicerRuns";
import { errorText as errorMessage } from "../../shell/notices/errorText";

const EMPTY: Omit<SlicerConfig, "id"> = { type: "prusaslicer", name: "", executablePath: "", profilesDir: "", outputDir: "", enabled: true };

export interface SlicerConfigDialogProps {
  open: boolean;
  accountId: string;
  editing: SlicerConfig | null;
  onClose(): void;
  onSaved(): void;
}

export function SlicerConfigDialog({ open: shown, accountId, editing, onClose, onSaved }: SlicerConfigDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(EMPTY);
  const [saving, setSaving] = useState(false);
  const [tried, setTried] = useState(false);
  useEffect(() => {
    if (!shown) return;
    setForm(editing ? { ...editing, profilesDir: editing.profilesDir ?? "", outputDir: editing.outputDir ?? "" } : EMPTY);
    setTried(false);
  }, [shown, editing]);

  const set = <K extends keyof typeof form>(key: K, value: (typeof form)[K]) => setForm((f) => ({ ...f, [key]: value }));
  const pick = async (key: "executablePath" | "profilesDir" | "outputDir", directory: boolean) => {
    try {
      const program = key === "executablePath";
      const chosen = await open({ directory, multiple: false, title: t(program ? "slicers.path" : `slicers.${key}`), ...(program ? { pick: "slicer" as const } : {}) });
      if (typeof chosen === "string" && chosen) set(key, chosen);
    } catch (error) {
      toast.error(errorMessage(error, t));
    }
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setTried(true);
    if (!form.name.trim() || !form.executablePath.trim()) return;
    setSaving(true);
    try {
      await saveSlicerConfig(accountId, { ...form, id: editing?.id });
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      console.error("Save slicer config error:", error);
      toast.error(errorMessage(error, t));
    } finally {
      setSaving(false);
    }
  };
  const missing = (value: string) => tried && !value.trim() && <span className="field-error">{t("slicers.required")}</span>;
  const folder = (key: "profilesDir" | "outputDir") => (
    <label className="prod-field wide">
      {t(`slicers.${key}`)}
      <span className="prod-row">
        <input type="text" name={key} style={{ flex: 1 }} value={form[key] ?? ""} onChange={(e) => set(key, e.target.value)} />
        <button type="button" className="prod-icon-btn" aria-label={t("slicers.chooseFolder")} title={t("slicers.chooseFolder")} onClick={() => pick(key, true)}>
          <FolderOpen size={14} aria-hidden="true" />
        </button>
      </span>
    </label>
  );

  return (
    <Modal open={shown} title={t(editing ? "slicers.edit" : "slicers.add")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="prod-form">
        <label className="prod-field">
          {t("slicers.type")}
          <select value={form.type} onChange={(e) => set("type", e.target.value as SlicerType)}>
            {SLICER_TYPES.map((type) => <option key={type} value={type} translate="no">{SLICER_TYPE_LABELS[type]}</option>)}
          </select>
        </label>
        <label className="prod-field">
          {t("slicers.name")}
          <input type="text" name="name" value={form.name} placeholder="PrusaSlicer" onChange={(e) => set("name", e.target.value)} />
          {missing(form.name)}
        </label>
        <label className="prod-field wide">
          {t("slicers.path")}
          <span className="prod-row">
            <input type="text" name="executablePath" style={{ flex: 1 }} value={form.executablePath} onChange={(e) => set("executablePath", e.target.value)} />
            <button type="button" className="btn" onClick={() => pick("executablePath", false)}>{t("slicers.browse")}</button>
          </span>
          {missing(form.executablePath)}
        </label>
        {folder("profilesDir")}
        {folder("outputDir")}
        <label className="prod-check wide">
          <input type="checkbox" checked={form.enabled} onChange={(e) => set("enabled", e.target.checked)} /> {t("slicers.enabled")}
        </label>
      </div>
    </Modal>
  );
}
