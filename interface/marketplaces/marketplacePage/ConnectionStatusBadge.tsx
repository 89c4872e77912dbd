import { AlertTriangle, CheckCircle2, Clock, Unlink } from "lucide-react";
import type { ReactNode } from "react";

const STYLE: Record<string, [string, ReactNode]> = {
  connected: ["mp-badge-success", <CheckCircle2 key="i" size={12} aria-hidden="true" />],
  authentication_failed: ["mp-badge-danger", <AlertTriangle key="i" size={12} aria-hidden="true" />],
  unreachable: ["mp-badge-warn", <Unlink key="i" size={12} aria-hidden="true" />],
};

/** A connection's status word as a small badge with its icon. */
export function ConnectionStatusBadge({ status }: { status: string }) {
  const [className, icon] = STYLE[status] ?? ["mp-badge-muted", <Clock key="i" size={12} aria-hidden="true" />];
  return <span className={`mp-badge ${className}`} translate="no">{icon} {status}</span>;
}
