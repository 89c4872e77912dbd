// The KSeF state of a document as a badge with its UPO mark, and the row of status counts with the filter.
import { useTranslation } from "react-i18next";
import { CheckCircle2, Clock, XCircle } from "lucide-react";
import type { UpoStatus } from "../documentLists";

export const ksefStatuses = ["draft", "queued", "sending", "accepted", "rejected", "error", "failed"] as const;
export const ksefStatusColors: Record<string, string> = {
  draft: "#6b7280", queued: "#f59e0b", sending: "#3b82f6", accepted: "#10b981", rejected: "#ef4444", error: "#f97316", failed: "#dc2626",
};
// Badge backgrounds dark enough for white text in both themes.
const BADGE_BACKGROUND: Record<string, string> = {
  draft: "#4b5563", queued: "#92400e", sending: "#1d4ed8", accepted: "#047857", rejected: "#b91c1c", error: "#9a3412", failed: "#991b1b",
};

export const ksefStatusOf = (status: string | null | undefined) => status || "draft";

export function KsefStatusBadge({ status }: { status: string | null | undefined }) {
  const { t } = useTranslation();
  const s = ksefStatusOf(status);
  return <span className="ksef-badge" style={{ background: BADGE_BACKGROUND[s] ?? BADGE_BACKGROUND.draft, color: "#fff" }}>{t(`ksef.status.${s}`)}</span>;
}

export function UpoMark({ state }: { state: UpoStatus | undefined }) {
  const { t } = useTranslation();
  if (!state) return null;
  const Icon = state === "downloaded" ? CheckCircle2 : state === "failed" ? XCircle : Clock;
  return (
    <span className={`upo-mark upo-${state}`} title={t(`ksef.upo.${state}`)} aria-label={t(`ksef.upo.${state}`)} role="img">
      <Icon size={14} aria-hidden="true" />
    </span>
  );
}

export function KsefStatusBar({ counts, filter, onFilter }: { counts: Record<string, number>; filter: string; onFilter(status: string): void }) {
  const { t } = useTranslation();
  return (
    <div className="sales-toolbar ksef-bar">
      {ksefStatuses.map((s) => (
        <span key={s} className="ksef-count"><KsefStatusBadge status={s} /> {counts[s] ?? 0}</span>
      ))}
      <label className="sales-field inline">{t("ksef.filter.label")}
        <select name="ksefFilter" value={filter} onChange={(e) => onFilter(e.target.value)}>
          <option value="all">{t("ksef.filter.all")}</option>
          {ksefStatuses.map((s) => <option key={s} value={s}>{t(`ksef.status.${s}`)}</option>)}
        </select>
      </label>
    </div>
  );
}
