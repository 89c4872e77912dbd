// The documents page's note on foreign-currency documents still without
// their exchange rate: which they are, and the ways to give them one.
import { useTranslation } from "react-i18next";
import { AlertTriangle, Pencil, RefreshCw } from "lucide-react";
import { formatCurrency, formatDate } from "../../shell/format";
import type { RatelessDocument } from "../documentRates";

export interface RatelessNoticeProps {
  docs: RatelessDocument[];
  canEdit: boolean;
  busy: boolean;
  onFetch(ids: string[]): void;
  onEnter(doc: RatelessDocument): void;
}

export function RatelessNotice({ docs, canEdit, busy, onFetch, onEnter }: RatelessNoticeProps) {
  const { t, i18n } = useTranslation();
  if (docs.length === 0) return null;
  return (
    <section className="doc-section card rateless-notice" data-testid="rateless-notice" aria-label={t("docRate.noRateTitle")}>
      <div className="doc-section-head">
        <p role="status"><AlertTriangle size={16} aria-hidden="true" /> {t("docRate.notice", { count: docs.length })}</p>
        {canEdit && docs.length > 1 && (
          <button type="button" className="btn" disabled={busy} onClick={() => onFetch(docs.map((d) => d.id))}>
            <RefreshCw size={14} aria-hidden="true" /> {t("docRate.fetchAll")}
          </button>
        )}
      </div>
      <ul className="rateless-list">
        {docs.map((d) => (
          <li key={d.id} data-testid="rateless-document">
            <span translate="no">{d.doc_number}</span> · {formatDate(d.issue_date, i18n.language)} · {formatCurrency(d.total_gross, d.currency, i18n.language)}
            {canEdit && (
              <span className="row-actions">
                <button type="button" className="btn btn-sm" disabled={busy} onClick={() => onFetch([d.id])}><RefreshCw size={14} aria-hidden="true" /> {t("docRate.fetch")}</button>
                <button type="button" className="btn btn-sm" disabled={busy} onClick={() => onEnter(d)}><Pencil size={14} aria-hidden="true" /> {t("docRate.enter")}</button>
              </span>
            )}
          </li>
        ))}
      </ul>
    </section>
  );
}
