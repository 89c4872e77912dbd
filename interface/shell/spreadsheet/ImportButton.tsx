import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Upload } from "lucide-react";
import { useAuth } from "../auth/AuthProvider";
import { useToast } from "../notices/ToastProvider";
import { runExcelImport, type ImportOptions, type ImportProgress } from "./runImport";
import { WorkbookRefusal } from "./workbookLimits";
import { importIssueText } from "./importIssues";
import type { ImportResult, ImportSchema } from "./types";

interface Props {
  schema: ImportSchema;
  onDone?(result: ImportResult): void;
  /** Where the records come from; the open dialog by default. */
  importOptions?: ImportOptions;
}

/** The progress line and its share (null while the step cannot tell how far it is). */
function progressView(progress: ImportProgress, t: (key: string, params?: Record<string, unknown>) => string) {
  const percent = (share: number) => Math.min(100, Math.round(share * 100));
  switch (progress.stage) {
    case "reading": {
      const p = percent(progress.total ? progress.done / progress.total : 1);
      return { text: t("common.importReading", { percent: p }), value: p };
    }
    case "checking": {
      const p = percent(progress.done);
      return { text: t("common.importChecking", { percent: p }), value: p };
    }
    case "parsing": return { text: t("common.importParsing"), value: null };
    case "writing": {
      return { text: t("common.importWriting", { done: progress.done, total: progress.total }), value: percent(progress.total ? progress.done / progress.total : 1) };
    }
  }
}

export function ImportButton({ schema, onDone, importOptions }: Props) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { user } = useAuth();
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const abort = useRef<AbortController | null>(null);

  const run = async () => {
    if (!user || running) return;
    setRunning(true);
    setProgress(null);
    const controller = new AbortController();
    abort.current = controller;
    try {
      const result = await runExcelImport(schema, user.id, { ...importOptions, signal: controller.signal, onProgress: setProgress });
      if (!result) return;
      const lines = result.errors.map((issue) => importIssueText(issue, t, schema, i18n.language));
      if (lines.length > 0) console.warn("Import errors:", lines);
      const summary = t("common.importSummary", { inserted: result.inserted, skipped: result.skipped });
      if (result.inserted > 0) toast.success(summary);
      else if (lines.length > 0) toast.error([summary, ...lines.slice(0, 3)].join("\n"));
      else toast.notify(summary);
      onDone?.(result);
    } catch (error) {
      if (controller.signal.aborted) toast.notify(t("common.importCancelled"));
      else if (error instanceof WorkbookRefusal) toast.error(t(error.key, error.params));
      else toast.error(error instanceof Error && error.message ? error.message : t("common.errorNoReason"));
    } finally {
      abort.current = null;
      setProgress(null);
      setRunning(false);
    }
  };

  const shown = progress ? progressView(progress, t) : null;
  return (
    <>
      <button type="button" className="btn import-button" disabled={running} onClick={() => void run()}>
        <Upload size={16} aria-hidden="true" />
        {running ? t("common.loading") : t("common.import")}
      </button>
      {shown && (
        <div className="import-progress" role="status" aria-live="polite">
          <span>{shown.text}</span>
          <progress max={100} value={shown.value ?? undefined} aria-label={shown.text} />
          <button type="button" className="btn" onClick={() => abort.current?.abort(new DOMException("cancelled", "AbortError"))}>
            {t("common.cancel")}
          </button>
        </div>
      )}
    </>
  );
}
