import { AlertTriangle, CheckCircle2, Clock, Unlink } from "lucide-react";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";

const STYLE: Record<string, [string, ReactNode]> = {
  connected: ["mp-badge-success", <CheckCircle2 key="i" size={12} aria-hidden="true" />],
  authentication_failed: ["mp-badge-danger", <AlertTriangle key="i" size={12} aria-hidden="true" />],
  unreachable: ["mp-badge-warn", <Unlink key="i" size={12} aria-hidden="true" />],
};

/** A connection status's text key in its card form; an unknown status reads as not configured. */
export const CONNECTION_STATUS_TEXT: Record<string, string> = {
  connected: "marketplaces.connected",
  not_configured: "marketplaces.notConfigured",
  authentication_failed: "marketplaces.authFailed",
  unreachable: "marketplaces.unreachable_card",
};

/** A connection's status as a small badge with its icon and its word in the interface language. */
export function ConnectionStatusBadge({ status }: { status: string }) {
  const { t } = useTranslation();
  const [className, icon] = STYLE[status] ?? ["mp-badge-muted", <Clock key="i" size={12} aria-hidden="true" />];
  return <span className={`mp-badge ${className}`}>{icon} {t(CONNECTION_STATUS_TEXT[status] ?? CONNECTION_STATUS_TEXT.not_configured)}</span>;
}
