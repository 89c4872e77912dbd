// A new document of the register, started as a draft of the warehouse chain.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Plus, Trash2 } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { vatRates } from "../documentTotals";
import { createRegisterDraft, listAccountModels, newRegisterLine, type RegisterLine } from "../registerDocuments";
import { warehouseRegisterTypes } from "../warehouseRegister";

export interface RegisterDraftDialogProps {
  open: boolean;
  accountId: string;
  onClose(): void;
  onCreated(): void;
}

export function RegisterDraftDialog({ open, accountId, onClose, onCreated }: RegisterDraftDialogProps) {
  const { t } = useTranslation();
  const [type, setType] = useState("FV");
  const [party, setParty] = useState({ counterparty_name: "", counterparty_nip: "", due_date: "", notes: "" });
  const [lines, setLines] = useState<RegisterLine[]>([newRegisterLine()]);
  const [models, setModels] = useState<{ id: string; name: string }[]>([]);
  const { saving, save } = useSavingAction();

  useEffect(() => {
    if (!open) return;
    setType("FV");
    setParty({ counterparty_name: "", counterparty_nip: "", due_date: "", notes: "" });
    setLines([newRegisterLine()]);
    listAccountModels(accountId).then(setModels, () => setModels([]));
  }, [open, accountId]);

  const set = (i: number, patch: Partial<RegisterLine>) => setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  const num = (text: string) => (text.trim() === "" ? Number.NaN : Number(text));
  const chooseModel = (i: number, id: string) => set(i, { itemId: id, ...(lines[i].description ? {} : { description: models.find((m) => m.id === id)?.name ?? "" }) });
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    await save(() => createRegisterDraft(accountId, type, party, lines), onCreated);
  };
  const text = (key: keyof typeof party, label: string, kind = "text") => (
    <label className="sales-field">{label}<input name={key} type={kind} value={party[key]} onChange={(e) => { const value = e.target.value; setParty((p) => ({ ...p, [key]: value })); }} /></label>
  );
  return (
    <Modal open={open} size="xl" title={t("docsExt.create")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="sales-form">
        <label className="sales-field">{t("docsExt.type")}
          <select name="type" value={type} onChange={(e) => setType(e.target.value)}>
            {warehouseRegisterTypes.map((c) => <option key={c} value={c}>{c}</option>)}
          </select>
        </label>
        {text("counterparty_name", t("docsExt.counterpartyName"))}
        {text("counterparty_nip", t("docsExt.counterpartyNip"))}
        {text("due_date", t("docsExt.dueDate"), "date")}
        <div className="items-editor">
          <div className="doc-lines-head">
            <span className="sales-section-title">{t("docsExt.items")}</span>
            <button type="button" className="btn" onClick={() => setLines((ls) => [...ls, newRegisterLine()])}><Plus size={14} aria-hidden="true" /> {t("docsExt.addItem")}</button>
          </div>
          {lines.map((l, i) => (
            <div key={i} className="doc-line register-line">
              <label className="sales-field">{t("docsExt.itemId")}
                <select name={`item-${i}`} value={l.itemId} onChange={(e) => chooseModel(i, e.target.value)}>
                  <option value="">{t("docsExt.noModel")}</option>
                  {models.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
                </select>
              </label>
              <label className="sales-field">{t("docsExt.description")}<input name={`description-${i}`} value={l.description} onChange={(e) => set(i, { description: e.target.value })} /></label>
              <label className="sales-field">{t("docsExt.quantity")}<input name={`quantity-${i}`} type="number" min={1} value={Number.isNaN(l.quantity) ? "" : l.quantity} onChange={(e) => set(i, { quantity: num(e.target.value) })} /></label>
              <label className="sales-field">{t("docsExt.unitPrice")}<input name={`price-${i}`} type="number" step={0.01} value={Number.isNaN(l.unitPrice) ? "" : l.unitPrice} onChange={(e) => set(i, { unitPrice: num(e.target.value) })} /></label>
              <label className="sales-field">{t("docsExt.vatRate")}
                <select name={`vat-${i}`} value={l.vatRate} onChange={(e) => set(i, { vatRate: Number(e.target.value) })}>
                  {vatRates.map((r) => <option key={r} value={r}>{r === -1 ? t("documents.exempt") : `${r}%`}</option>)}
                </select>
              </label>
              {lines.length > 1 ? (
                <button type="button" className="icon-btn danger" title={t("docsExt.removeItem")} aria-label={t("docsExt.removeItem")} onClick={() => setLines((ls) => ls.filter((_, j) => j !== i))}><Trash2 size={14} aria-hidden="true" /></button>
              ) : <span />}
            </div>
          ))}
        </div>
        <label className="sales-field wide">{t("docsExt.notes")}<textarea name="notes" value={party.notes} onChange={(e) => { const value = e.target.value; setParty((p) => ({ ...p, notes: value })); }} /></label>
      </div>
    </Modal>
  );
}
