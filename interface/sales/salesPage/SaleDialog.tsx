// Corrects a sale: customer, channel, unit price, currency and notes.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { useToast } from "../../shell/notices/ToastProvider";
import { saleFormOf, saveSale, type SaleForm, type SaleListRow } from "../salesRegister";
import { errorText } from "../errorText";

export interface SaleDialogProps {
  accountId: string;
  sale: SaleListRow | null;
  onClose(): void;
  onSaved(): void;
}

export function SaleDialog({ accountId, sale, onClose, onSaved }: SaleDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<SaleForm | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(sale ? { ...saleFormOf(sale), unit_price: String(sale.unit_price) } : null);
  }, [sale]);

  const set = (key: keyof SaleForm, value: string) => setForm((f) => (f ? { ...f, [key]: value } : f));
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!sale || !form || saving) return;
    setSaving(true);
    try {
      await saveSale(accountId, sale.id, form);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const footer = <ModalSaveFooter onCancel={onClose} saving={saving} />;
  return (
    <Modal open={!!sale && !!form} title={t("sales.edit")} onClose={onClose} onSubmit={submit} footer={footer}>
      {form && (
        <div className="sales-form">
          <label className="sales-field">{t("sales.customer")}
            <input name="customer_name" autoFocus value={form.customer_name} onChange={(e) => set("customer_name", e.target.value)} />
          </label>
          <label className="sales-field">{t("sales.channel")}
            <input name="channel" value={form.channel} onChange={(e) => set("channel", e.target.value)} />
          </label>
          <label className="sales-field">{t("sales.unitPrice")}
            <input name="unit_price" type="number" step="0.01" value={String(form.unit_price)} onChange={(e) => set("unit_price", e.target.value)} />
          </label>
          <div className="sales-field">
            <CurrencyPicker value={form.currency} onChange={(c) => set("currency", c)} showRate label={t("currencies.label")} />
          </div>
          <label className="sales-field wide">{t("common.notes")}
            <textarea name="notes" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
          </label>
        </div>
      )}
    </Modal>
  );
}
