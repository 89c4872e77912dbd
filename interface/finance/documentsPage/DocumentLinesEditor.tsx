// The lines of the document form, each with its gross as the stored document will compute it.
import { useTranslation } from "react-i18next";
import { Plus, Trash2 } from "lucide-react";
import { formatCurrency } from "../../shell/format";
import { vatRates } from "../documentTotals";
import { newFormLine, type FormLine } from "../issueDocument";
import type { FieldErrors } from "../../shell/components/useFieldErrors";

export interface DocumentLinesEditorProps {
  lines: FormLine[];
  lineGross: number[];
  currency: string;
  onChange(lines: FormLine[]): void;
  /** The form's refusals, shown beside the line field they name. */
  fields: FieldErrors;
}

export function DocumentLinesEditor({ lines, lineGross, currency, onChange, fields }: DocumentLinesEditorProps) {
  const { t, i18n } = useTranslation();
  const set = (index: number, patch: Partial<FormLine>) => onChange(lines.map((l, i) => (i === index ? { ...l, ...patch } : l)));
  const number = (text: string) => (text.trim() === "" ? Number.NaN : Number(text));
  return (
    <div className="items-editor doc-lines">
      <div className="doc-lines-head">
        <span className="sales-section-title">{t("documents.items")}</span>
        <button type="button" className="btn" onClick={() => onChange([...lines, newFormLine()])}>
          <Plus size={14} aria-hidden="true" /> {t("documents.addItem")}
        </button>
      </div>
      {lines.map((line, i) => (
        <div key={i} className="doc-line">
          <label className="sales-field">{t("documents.description")}
            <input name={`description-${i}`} value={line.description} placeholder={t("documents.description")} onChange={(e) => set(i, { description: e.target.value })}
              {...fields.input(`description-${i}`)} />
            {fields.message(`description-${i}`)}
          </label>
          <label className="sales-field">{t("documents.qty")}
            <input name={`quantity-${i}`} type="number" step="any" value={Number.isNaN(line.quantity) ? "" : line.quantity} onChange={(e) => set(i, { quantity: number(e.target.value) })}
              {...fields.input(`quantity-${i}`)} />
            {fields.message(`quantity-${i}`)}
          </label>
          <label className="sales-field">{t("documents.unit")}
            <input name={`unit-${i}`} value={line.unit} onChange={(e) => set(i, { unit: e.target.value })} />
          </label>
          <label className="sales-field">{t("documents.netPrice")}
            <input name={`price-${i}`} type="number" step={0.01} value={Number.isNaN(line.unit_net_price) ? "" : line.unit_net_price} onChange={(e) => set(i, { unit_net_price: number(e.target.value) })}
              {...fields.input(`price-${i}`)} />
            {fields.message(`price-${i}`)}
          </label>
          <label className="sales-field">VAT %
            <select name={`vat-${i}`} value={line.vat_rate} onChange={(e) => set(i, { vat_rate: Number(e.target.value) })}>
              {vatRates.map((r) => <option key={r} value={r}>{r === -1 ? t("documents.exempt") : `${r}%`}</option>)}
            </select>
          </label>
          <div className="sales-field">{t("documents.grossAmount")}
            <output className="num">{formatCurrency(lineGross[i] ?? 0, currency, i18n.language)}</output>
          </div>
          {lines.length > 1 ? (
            <button type="button" className="icon-btn danger" title={t("documents.removeItem")} aria-label={t("documents.removeItem")} onClick={() => onChange(lines.filter((_, j) => j !== i))}>
              <Trash2 size={14} aria-hidden="true" />
            </button>
          ) : <span />}
        </div>
      ))}
    </div>
  );
}
