// A platform tab's status card: the state dot and text, and the tab's buttons.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { CheckCircle2, Plus, RefreshCw, Settings } from "lucide-react";
import type { ConnectionState } from "./connectionState";

export interface StatusCardProps {
  state: ConnectionState;
  sandbox?: boolean;
  canEdit: boolean;
  authorizeLabel: string;
  showAuthorize: boolean;
  refreshing: boolean;
  /** A line under the status while connected (Allegro: its token is active). */
  connectedLine?: ReactNode;
  onConfigure(): void;
  onAuthorize(): void;
  onRefresh(): void;
  onNewListing(): void;
}

const STATUS_KEY: Record<ConnectionState, string> = {
  connected: "marketplaces.connected", configured: "marketplaces.notAuthorized", none: "marketplaces.notConfigured",
};

export function StatusCard(props: StatusCardProps) {
  const { t } = useTranslation();
  const { state, canEdit } = props;
  const connected = state === "connected";
  return (
    <section className="mp-card mp-status" data-testid="mp-status">
      <div className="mp-status-row">
        <div className="mp-status-text">
          <span className={`mp-dot mp-dot-${state}`} aria-hidden="true" />
          <strong>{t(STATUS_KEY[state])}</strong>
          {props.sandbox && <span className="mp-muted">(sandbox)</span>}
        </div>
        <div className="mp-status-actions">
          <button type="button" className="btn" disabled={!canEdit} onClick={props.onConfigure}>
            <Settings size={14} aria-hidden="true" /> {t("allegro.configure")}
          </button>
          {props.showAuthorize && state === "configured" && (
            <button type="button" className="btn btn-primary" disabled={!canEdit} onClick={props.onAuthorize}>{props.authorizeLabel}</button>
          )}
          {connected && (
            <button type="button" className="icon-btn" title={t("common.refresh")} aria-label={t("common.refresh")} disabled={props.refreshing} onClick={props.onRefresh}>
              <RefreshCw size={14} className={props.refreshing ? "spin" : undefined} aria-hidden="true" />
            </button>
          )}
          {connected && (
            <button type="button" className="btn btn-primary" disabled={!canEdit} onClick={props.onNewListing}>
              <Plus size={14} aria-hidden="true" /> {t("marketplaces.newListing")}
            </button>
          )}
        </div>
      </div>
      {connected && props.connectedLine && (
        <p className="mp-status-line"><CheckCircle2 size={14} className="mp-success" aria-hidden="true" /> {props.connectedLine}</p>
      )}
    </section>
  );
}
