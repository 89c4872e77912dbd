// Adds or edits a model: its texts and price, its stored STL mesh, and for a
// saved model its category on each marketplace.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Upload, X } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { pickAndStoreStl, removeStoredStl } from "../../production/stl";
import { getModelCategories, learnFromManualChange, removeModelCategory, setModelCategory, type ModelCategoryMapping } from "../../marketplaces/autoCategorizer";
import { NEW_MODEL_FORM, modelFormOf, saveModel, type ModelForm, type ModelRow } from "../models";
import { CHIP_PLATFORMS } from "../categoryChips";
import { useDialogSave } from "../useDialogSave";
import { MarketplaceCategoryPicker } from "./MarketplaceCategoryPicker";
import { StoredMeshView } from "./StoredMeshView";
import { MAX_NAME_LENGTH, MAX_NOTE_LENGTH } from "../../shell/textBounds";

export interface ModelEditorProps {
  accountId: string;
  editing: ModelRow | "new" | null;
  /** What a new model starts with (an imported page), the empty form otherwise. */
  initial?: ModelForm | null;
  onClose(): void;
  onSaved(): void;
}

const PLATFORM_LABELS: Record<string, string> = { allegro: "Allegro", ebay: "eBay", etsy: "Etsy" };
// The id a new model's mesh is stored under, and then the model itself.
const stemOf = (path: string | null) => path?.match(/([A-Za-z0-9_-]+)\.stl$/)?.[1] ?? null;

export function ModelEditor({ accountId, editing, initial, onClose, onSaved }: ModelEditorProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<ModelForm>(NEW_MODEL_FORM);
  const [newId, setNewId] = useState(() => crypto.randomUUID());
  const [categories, setCategories] = useState<ModelCategoryMapping[]>([]);
  const [picking, setPicking] = useState<string | null>(null);
  // A file picked again for the same model is stored under the same path: the view reads it anew.
  const [uploads, setUploads] = useState(0);
  const existing = editing && editing !== "new" ? editing : null;
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (editing) await saveModel(accountId, existing, form, { newId: stemOf(form.stl_path) ?? newId });
  }, onSaved);
  const reloadCategories = useCallback(async () => {
    setCategories(existing ? await getModelCategories(accountId, existing.id).catch(() => []) : []);
  }, [accountId, existing]);
  useEffect(() => {
    setForm(existing ? modelFormOf(existing) : initial ?? NEW_MODEL_FORM);
    setNewId(crypto.randomUUID());
    setPicking(null);
    setError(null);
    void reloadCategories();
  }, [editing]); // eslint-disable-line react-hooks/exhaustive-deps

  const set = (patch: Partial<ModelForm>) => setForm((f) => ({ ...f, ...patch }));
  const upload = async () => {
    try {
      const stored = await pickAndStoreStl(existing?.id ?? stemOf(form.stl_path) ?? newId);
      if (stored) {
        set({ stl_path: stored.relativePath, stl_filename: stored.filename });
        setUploads((n) => n + 1);
      }
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };
  const removeStl = async () => {
    if (form.stl_path) await removeStoredStl(form.stl_path);
    set({ stl_path: null, stl_filename: null });
  };
  const choose = async (platform: string, externalId: string, fullPath: string) => {
    if (!existing) return;
    try {
      await setModelCategory(accountId, existing.id, platform, externalId, fullPath);
      await learnFromManualChange(existing.id, externalId, platform, accountId);
    } catch (e) {
      toast.error(errorText(e, t));
    }
    setPicking(null);
    await reloadCategories();
  };
  const unassign = async (platform: string) => {
    if (!existing) return;
    await removeModelCategory(accountId, existing.id, platform).catch((e: unknown) => toast.error(errorText(e, t)));
    await reloadCategories();
  };

  const text = (key: "name" | "sku" | "category" | "default_price", label: string, extra: Record<string, unknown> = {}) => (
    <label className="stock-field">{t(label)}
      <input name={key} maxLength={MAX_NAME_LENGTH} value={form[key]} onChange={(e) => set({ [key]: e.target.value })} {...extra} />
    </label>
  );
  return (
    <Modal open={!!editing} title={t(existing ? "models.edit" : "models.addNew")} onClose={onClose} onSubmit={submit} size="lg"
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        {text("name", "models.name", { autoFocus: true, "aria-invalid": error !== null })}
        {text("sku", "models.sku")}
        {text("category", "models.category")}
        {text("default_price", "models.defaultPrice", { inputMode: "decimal" })}
        <label className="stock-field stock-wide">{t("models.description")}
          <textarea name="description" maxLength={MAX_NOTE_LENGTH} value={form.description} onChange={(e) => set({ description: e.target.value })} />
        </label>
        <div className="stock-field stock-wide">
          <span>{t("models.stlFile")}</span>
          <div className="stock-toolbar">
            <span translate="no" data-testid="stl-filename">{form.stl_filename ?? "—"}</span>
            <button type="button" className="btn" onClick={() => void upload()}><Upload size={14} aria-hidden="true" /> {t("models.uploadStl")}</button>
            {form.stl_path && <button type="button" className="btn" onClick={() => void removeStl()}><X size={14} aria-hidden="true" /> {t("models.removeStl")}</button>}
          </div>
          {form.stl_path && <div className="model-editor-mesh" data-testid="editor-mesh"><StoredMeshView stlPath={form.stl_path} height={240} revision={uploads} /></div>}
        </div>
        <label className="stock-field stock-wide">{t("common.notes")}
          <textarea name="notes" maxLength={MAX_NOTE_LENGTH} value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>
        {existing && (
          <section className="stock-wide model-categories" aria-label={t("models.marketplaceCategories")}>
            <h3 className="stock-subtitle">{t("models.marketplaceCategories")}</h3>
            {CHIP_PLATFORMS.map((platform) => {
              const current = categories.find((c) => c.platform === platform);
              return (
                <div key={platform} className="model-category-row">
                  <span className="model-category-platform" translate="no">
                    <span className="platform-dot" style={{ background: `var(--mp-${platform})` }} aria-hidden="true" />{PLATFORM_LABELS[platform]}
                  </span>
                  {picking === platform ? (
                    <MarketplaceCategoryPicker platform={platform} value={current?.categoryExternalId ?? ""} onChange={(id, path) => void choose(platform, id, path)} />
                  ) : current ? (
                    <>
                      <span translate="no">{current.categoryFullPath || current.categoryExternalId}</span>
                      <span className="muted">{t(current.autoAssigned ? "models.autoAssigned" : "models.manualAssignment")}</span>
                      <button type="button" className="btn" onClick={() => setPicking(platform)}>{t("models.changeCategory")}</button>
                      <button type="button" className="btn" onClick={() => void unassign(platform)}>{t("models.removeCategory")}</button>
                    </>
                  ) : (
                    <button type="button" className="btn-link" onClick={() => setPicking(platform)}>+ {t("models.assignCategory")}</button>
                  )}
                </div>
              );
            })}
          </section>
        )}
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
