// The contacts table's columns. They are made again only when the language, the rights or the
// page's scores change, so that a render of the page (a keystroke in its search box) draws no row
// again; the row buttons call the page's latest handlers.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { Pencil, Trash2, UserX } from "lucide-react";
import { useLatest } from "../../shell/components/useLatest";
import { formatCount, formatCurrency, formatNumber } from "../../shell/format";
import { textsOnce } from "../../shell/i18n/textsOnce";
import type { Column } from "../../shell/table/types";
import type { ContactScore } from "../contacts";
import type { ContactListRow } from "../contactsList";

const TYPE_PILL: Record<string, string> = { customer: "pill-finished", supplier: "pill-planned" };

export interface ContactColumnsOptions {
  canEdit: boolean;
  canViewScoring: boolean;
  /** Tier and score of the shown contacts. */
  scores: Map<string, ContactScore>;
  onEdit(row: ContactListRow): void;
  onDelete(row: ContactListRow): void;
  onAnonymise(row: ContactListRow): void;
}

export function useContactColumns({ canEdit, canViewScoring, scores, onEdit, onDelete, onAnonymise }: ContactColumnsOptions): Column<ContactListRow>[] {
  const { t, i18n } = useTranslation();
  const handlers = useLatest({ onEdit, onDelete, onAnonymise });
  return useMemo(() => {
    const text = textsOnce(t);
    const dash = (v: string | null) => (v ? <span translate="no">{v}</span> : "—");
    return [
      { key: "type", header: t("contacts.type"), render: (r) => <span className={`pill ${TYPE_PILL[r.type] ?? "pill-inprogress"}`}>{text(`contacts.type_${r.type}`)}</span> },
      ...(canViewScoring
        ? [{
            key: "tier", header: t("customerScoring.tier"), width: 90,
            render: (r: ContactListRow) => {
              const score = scores.get(r.id);
              if (!score) return <span className="pill tier-standard">—</span>;
              return (
                <span className={`pill tier-pill tier-${score.tier}`} title={t("contacts.scoreTooltip", { score: formatNumber(score.score, 0, i18n.language) })}>
                  {text(`customerScoring.${score.tier}`)}
                </span>
              );
            },
          }]
        : []),
      { key: "company_name", header: t("contacts.companyName"), render: (r) => dash(r.company_name) },
      { key: "contact_name", header: t("contacts.contactName"), render: (r) => dash(r.contact_name) },
      { key: "email", header: t("contacts.email"), render: (r) => dash(r.email) },
      { key: "phone", header: t("contacts.phone"), render: (r) => dash(r.phone) },
      { key: "city", header: t("contacts.city"), render: (r) => dash(r.city) },
      { key: "total_orders", header: t("contacts.totalOrders"), className: "num", render: (r) => formatCount(r.total_orders, i18n.language) },
      { key: "total_revenue", header: t("contacts.totalRevenue"), className: "num", render: (r) => formatCurrency(r.total_revenue, "PLN", i18n.language) },
      {
        key: "actions", header: t("common.actions"), width: 140, sortable: false,
        render: (r) => canEdit && (
          <div className="row-actions">
            <button type="button" className="icon-btn" title={text("contacts.edit")} aria-label={text("contacts.edit")} onClick={() => handlers.current.onEdit(r)}><Pencil size={14} aria-hidden="true" /></button>
            <button type="button" className="icon-btn danger" title={text("common.delete")} aria-label={text("common.delete")} onClick={() => handlers.current.onDelete(r)}><Trash2 size={14} aria-hidden="true" /></button>
            <button type="button" className="icon-btn danger" title={text("rodo.deleteAnonymize")} aria-label={text("rodo.deleteAnonymize")} onClick={() => handlers.current.onAnonymise(r)}><UserX size={14} aria-hidden="true" /></button>
          </div>
        ),
      },
    ];
  }, [t, i18n, canEdit, canViewScoring, scores, handlers]);
}
