import { useContext, useEffect, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { X } from "lucide-react";
import { useConfirm, useToast } from "../notices";
import type { BulkResult } from "./bulkResult";
import { failureNotice } from "../notices/errorText";
import { TableSelectionBarContext } from "../table/selectionBarContext";

export interface BulkAction {
  id: string;
  label: string;
  icon?: ComponentType<{ size?: number | string }>;
  variant?: "danger" | "default";
  requiresConfirm?: boolean;
}

export type { BulkResult } from "./bulkResult";

export interface BulkActionBarProps {
  selectedCount: number;
  totalCount?: number;
  actions: BulkAction[];
  onAction: (actionId: string, selectedIds: string[]) => Promise<BulkResult> | BulkResult;
  onClear: () => void;
  selectedIds: string[];
  /** Called once the result has been reported: where a page clears its selection and reloads. */
  onSettled?: () => void;
}

/** Above this many rows a progress bar replaces the spinner. */
export const BULK_PROGRESS_THRESHOLD = 50;
export const BULK_PROGRESS_TICK_MS = 200;
export const BULK_PROGRESS_HIDE_MS = 300;
export const BULK_NOTICE_MS = 8_000;

/** The one notice of a result: its non-zero parts joined by ", ". */
function resultMessage(result: BulkResult, t: TFunction): string {
  const parts: string[] = [];
  if (result.success > 0) parts.push(t("bulk.success", { count: result.success }));
  if (result.skipped > 0) parts.push(t("bulk.skipped", { count: result.skipped }));
  if (result.failed > 0) parts.push(t("bulk.failed", { count: result.failed }));
  // Nothing happened at all still deserves a notice, not an empty one.
  return parts.length > 0 ? parts.join(", ") : t("bulk.success", { count: 0 });
}

export function BulkActionBar({ selectedCount, actions, onAction, onClear, selectedIds, onSettled }: BulkActionBarProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<number | null>(null);
  const ticker = useRef<ReturnType<typeof setInterval> | null>(null);
  const hider = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useRef(true);

  const stopTicker = () => {
    if (ticker.current !== null) clearInterval(ticker.current);
    ticker.current = null;
  };
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      stopTicker();
      if (hider.current !== null) clearTimeout(hider.current);
    };
  }, []);

  // Given to a table as its bulk actions, this bar is the table's selection bar: its count and
  // clear stand in for the table's, and its clear also clears the table's check boxes.
  const tableBar = useContext(TableSelectionBarContext);
  const shown = selectedCount > 0;
  useLayoutEffect(() => (shown && tableBar ? tableBar.claim() : undefined), [tableBar, shown]);

  if (!shown) return null;

  const run = async (action: BulkAction) => {
    if (running) return;
    if (action.requiresConfirm) {
      const yes = await confirm({
        title: t("bulk.confirmTitle"),
        message: t("bulk.confirmMessage", { action: action.label.toLowerCase(), count: selectedCount }),
        danger: action.variant === "danger",
        confirmText: action.label,
      });
      if (!yes) return;
    }
    const withBar = selectedCount > BULK_PROGRESS_THRESHOLD;
    setRunning(true);
    if (withBar) {
      if (hider.current !== null) clearTimeout(hider.current);
      setProgress(0);
      // A tenth of the remaining way towards 90 on every tick: moves, never arrives.
      ticker.current = setInterval(() => setProgress((p) => (p === null ? p : p + (90 - p) / 10)), BULK_PROGRESS_TICK_MS);
    }
    // The notice goes through the provider, which outlives the bar: a page that
    // reloads or clears its selection meanwhile cannot lose the result.
    try {
      const result = await onAction(action.id, selectedIds);
      toast.notify(resultMessage(result, t), result.failed > 0 ? "error" : "success", BULK_NOTICE_MS);
    } catch (error) {
      toast.notify(failureNotice(error, t), "error", BULK_NOTICE_MS);
    } finally {
      stopTicker();
      if (alive.current) {
        setRunning(false);
        if (withBar) {
          setProgress(100);
          hider.current = setTimeout(() => alive.current && setProgress(null), BULK_PROGRESS_HIDE_MS);
        }
      }
    }
    onSettled?.();
  };

  return (
    <div role="toolbar" aria-label={t("bulk.toolbar")} className="bulk-action-bar">
      <span className="bulk-count">{t("bulk.selected", { count: selectedCount })}</span>
      {actions.map((action) => {
        const Icon = action.icon;
        return (
          <button
            key={action.id}
            type="button"
            className={action.variant === "danger" ? "btn btn-danger" : "btn"}
            disabled={running}
            onClick={() => void run(action)}
          >
            {Icon && <Icon size={14} />}
            {action.label}
          </button>
        );
      })}
      {running && progress === null && <span className="spinner bulk-spinner" role="status" aria-label={t("common.loading")} />}
      {progress !== null && (
        <div
          className="bulk-progress"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.round(progress)}
        >
          <div className="bulk-progress-fill" style={{ width: `${progress}%` }} />
        </div>
      )}
      <button
        type="button"
        className="btn bulk-clear"
        onClick={() => {
          tableBar?.clear();
          onClear();
        }}
      >
        <X size={14} aria-hidden="true" />
        {t("bulk.clear")}
      </button>
    </div>
  );
}
