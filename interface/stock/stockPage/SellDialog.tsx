// Sells from a stock row: quantity, gross unit price, customer or contact,
// channel and VAT rate, with the sale's figures shown as they are typed.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatCurrency } from "../../shell/format";
import { roundMoney } from "../../shell/money";
import { useDialogSave } from "../useDialogSave";
import { saleFigures } from "../../sales/salesRegister";
import { listContactChoices, type ContactChoice, type StockRow } from "../stockRows";
import { SALE_VAT_RATES, checkSaleForm, sellFromStock, type StockSaleForm } from "../stockSale";

export interface SellDialogProps {
  accountId: string;
  row: StockRow | null;
  onClose(): void;
  onSold(): void;
}

const blankForm = (row: StockRow): StockSaleForm => ({
  quantity: "1", unitPrice: String(row.unit_price), customer: "", contactId: null, channel: "", vatRate: 23,
});

export function SellDialog({ accountId, row, onClose, onSold }: SellDialogProps) {
  const { t, i18n } = useTranslation();
  const [form, setForm] = useState<StockSaleForm | null>(null);
  const [contacts, setContacts] = useState<ContactChoice[]>([]);
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (!row || !form) return;
    const result = await sellFromStock(accountId, row, form);
    return result.documentsIssued ? "stock.documentsGenerated" : result.releaseNoteOnly ? "stock.releaseNoteOnly" : "common.success";
  }, onSold);

  useEffect(() => {
    setForm(row ? blankForm(row) : null);
    setError(null);
    if (row) listContactChoices(accountId).then(setContacts, () => setContacts([]));
  }, [row, accountId]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!row || !form) return <Modal open={false} title="" onClose={onClose} />;
  const set = (patch: Partial<StockSaleForm>) => setForm((f) => (f ? { ...f, ...patch } : f));
  let figures = null;
  try {
    const checked = checkSaleForm(row, form);
    figures = saleFigures(checked.quantity, checked.unitPrice, roundMoney(checked.quantity * row.unit_cost), checked.vatRate);
  } catch {
    // The figures show once the fields hold a sale that can be made.
  }

  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  return (
    <Modal open title={t("stock.sellTitle")} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("stock.sell")} />}>
      <p className="stock-dialog-lead"><span translate="no">{row.model_name ?? "—"}</span> • {t("stock.quantity")}: {row.quantity}</p>
      <div className="stock-form">
        <label className="stock-field">{t("stock.quantity")}
          <input name="quantity" inputMode="numeric" autoFocus value={String(form.quantity)}
            onChange={(e) => set({ quantity: e.target.value })} />
        </label>
        <label className="stock-field">{t("stock.unitPriceGross")}
          <input name="unit_price" inputMode="decimal" value={String(form.unitPrice)} onChange={(e) => set({ unitPrice: e.target.value })} />
        </label>
        <label className="stock-field">{t("stock.customer")}
          <input name="customer" value={form.customer} onChange={(e) => set({ customer: e.target.value })} />
        </label>
        <label className="stock-field">{t("stock.contact")}
          <select name="contact" value={form.contactId ?? ""} onChange={(e) => {
            const chosen = contacts.find((c) => c.id === e.target.value);
            set({ contactId: chosen?.id ?? null, ...(chosen ? { customer: chosen.name } : {}) });
          }}>
            <option value="">—</option>
            {contacts.map((c) => <option key={c.id} value={c.id}>{c.name}</option>)}
          </select>
        </label>
        <label className="stock-field">{t("stock.channel")}
          <input name="channel" value={form.channel} onChange={(e) => set({ channel: e.target.value })} />
        </label>
        <label className="stock-field">{t("stock.vatRate")}
          <select name="vat_rate" value={form.vatRate} onChange={(e) => set({ vatRate: Number(e.target.value) })}>
            {SALE_VAT_RATES.map((r) => <option key={r} value={r}>{r} %</option>)}
          </select>
        </label>
        {figures && (
          <dl className="stock-figures stock-wide" aria-label={t("stock.saleFigures")}>
            <div><dt>{t("stock.total")}</dt><dd data-figure="total">{money(figures.total_price)}</dd></div>
            <div><dt>{t("stock.net")}</dt><dd data-figure="net">{money(figures.net_price)}</dd></div>
            <div><dt>{t("stock.vat")}</dt><dd data-figure="vat">{money(figures.vat_amount)}</dd></div>
          </dl>
        )}
        {!form.customer.trim() && !form.contactId && <p className="muted stock-wide" data-testid="no-buyer">{t("stock.noBuyerHint")}</p>}
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
    </Modal>
  );
}
