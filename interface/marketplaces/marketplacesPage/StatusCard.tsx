// A platform tab's status card: the state dot and text, and the tab's buttons.
import { useState, type ReactNode } from "react";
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
  /** May return the sign-in's first request; the button stays busy until it settles. */
  onAuthorize(): void | Promise<void>;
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
  // A service that is slow to answer (or a network that never does) must not leave a click unanswered.
  const [authorizing, setAuthorizing] = useState(false);
  const authorize = async () => {
    setAuthorizing(true);
    try {
      await props.onAuthorize();
    } finally {
      setAuthorizing(false);
    }
  };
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
            <button type="button" className="btn btn-primary" disabled={!canEdit || authorizing} aria-busy={authorizing} onClick={() => void authorize()}>
              {authorizing && <><RefreshCw size={14} className="spin" aria-hidden="true" />{" "}</>}{props.authorizeLabel}
            </button>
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
