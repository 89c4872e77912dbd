import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Upload } from "lucide-react";
import { useAuth } from "../auth/AuthProvider";
import { useToast } from "../notices/ToastProvider";
import { runExcelImport, type ImportOptions } from "./runImport";
import type { ImportResult, ImportSchema } from "./types";

interface Props {
  schema: ImportSchema;
  onDone?(result: ImportResult): void;
  /** Where the records come from; the open dialog by default. */
  importOptions?: ImportOptions;
}

export function ImportButton({ schema, onDone, importOptions }: Props) {
  const { t } = useTranslation();
  const toast = useToast();
  const { user } = useAuth();
  const [running, setRunning] = useState(false);

  const run = async () => {
    if (!user || running) return;
    setRunning(true);
    try {
      const result = await runExcelImport(schema, user.id, importOptions);
      if (!result) return;
      if (result.errors.length > 0) console.warn("Import errors:", result.errors);
      const summary = t("common.importSummary", { inserted: result.inserted, skipped: result.skipped });
      if (result.inserted > 0) toast.success(summary);
      else if (result.errors.length > 0) toast.error([summary, ...result.errors.slice(0, 3)].join("\n"));
      else toast.notify(summary);
      onDone?.(result);
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t("common.error"));
    } finally {
      setRunning(false);
    }
  };

  return (
    <button type="button" className="btn import-button" disabled={running} onClick={() => void run()}>
      <Upload size={16} aria-hidden="true" />
      {running ? t("common.loading") : t("common.import")}
    </button>
  );
}
