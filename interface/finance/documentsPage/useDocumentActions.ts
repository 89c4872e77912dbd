// The documents page's actions: each catches its failure and shows it, and
// reloads the lists after a change.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import { requireModuleLevel } from "../../shell/permissions";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { failureText as errorText } from "../../shell/components/useSavingAction";
import {
  changeDocumentsStatus, convertQuote, correctionOriginalKsefNumber, deleteDocument, exportUpoFile, getUpo, quoteExpired, receivedRangeError, type Upo,
} from "../documentActions";
import type { DocumentRecord } from "../documents";
import { todayIso } from "../financeDates";
import type { TierChoice } from "./QuoteTierDialog";

// What serves only an action is fetched with its first use, not with the page: printing and the
// spreadsheet, the e-invoicing send and download, the rates' fetch and the quote's tiers.
const documentOutput = () => import("../documentOutput");
const readDocument = async (accountId: string, id: string) => (await import("../documentWrite")).readDocument(accountId, id);

export const KSEF_BATCH_LIMIT = 50;

export function useDocumentActions(
  accountId: string, reload: () => Promise<void>, quoteValidUntil: (id: string) => string | null,
  /** The number of the first document issued from a quote, or null while none was. */
  quoteIssued: (id: string) => string | null = () => null,
) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [upo, setUpo] = useState<Upo | null>(null);
  const [tierChoice, setTierChoice] = useState<TierChoice | null>(null);
  const [fetchingRates, setFetchingRates] = useState(false);
  const fail = (error: unknown) => toast.error(errorText(error, t));
  const guard = async (work: () => Promise<void>) => {
    try {
      await work();
    } catch (error) {
      fail(error);
    }
  };
  const language = i18n.language;

  const sendOne = async (doc: DocumentRecord): Promise<{ success: boolean; error?: string }> => {
    await requireModuleLevel(accountId, "documents", "edit");
    if (doc.doc_type === "FK" && !(await correctionOriginalKsefNumber(accountId, doc))) return { success: false, error: t("ksef.errors.correctionNoOriginal") };
    return (await import("../ksefClient")).sendInvoiceToKsef(accountId, doc.id);
  };

  return {
    progress, upo, closeUpo: () => setUpo(null), fetchingRates,
    /** Fetches the rate of each document's date; says how many took one and whether some could not. */
    fetchRates: (ids: string[]) => guard(async () => {
      await requireModuleLevel(accountId, "documents", "edit");
      setFetchingRates(true);
      try {
        const taken = await (await import("../documentRates")).takeDocumentRates(accountId, { ids });
        if (taken.length > 0) toast.success(t("docRate.fetched", { count: taken.length }));
        if (taken.length < ids.length) toast.error(t("docRate.fetchFailed"));
        await reload();
      } finally {
        setFetchingRates(false);
      }
    }),
    // The lists carry the columns they show: printing and the spreadsheet read the whole document.
    print: (doc: DocumentRecord) => guard(async () => (await documentOutput()).printDocument(accountId, await readDocument(accountId, doc.id), language)),
    exportSheet: (doc: DocumentRecord) => guard(async () => {
      const { exportDocumentSheet } = await documentOutput();
      if (await exportDocumentSheet(accountId, await readDocument(accountId, doc.id), language)) toast.success(t("common.success"));
    }),
    remove: (doc: DocumentRecord) => guard(async () => {
      if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
      await deleteDocument(accountId, doc.id);
      await reload();
    }),
    // A quote of several quantity tiers first asks which one the customer took. A quote converted
    // already may be converted again, once the user knows which document it became.
    convert: (quote: DocumentRecord, target: "PRO" | "FV") => guard(async () => {
      const issued = quoteIssued(quote.id);
      if (issued && !(await confirm({ message: t("documents.quote.alreadyConverted", { number: issued }), confirmText: t("common.confirm") }))) return;
      if (quoteExpired(quoteValidUntil(quote.id), todayIso()) &&
        !(await confirm({ message: t("documents.quote.expiredWarning"), danger: true, confirmText: t("common.confirm") }))) return;
      const tiers = await (await import("../quoteTierChoice")).listQuoteTiers(accountId, quote.id);
      if (tiers.length > 1) return void setTierChoice({ quote, target, tiers });
      await convertQuote(accountId, quote.id, target);
      toast.success(t("common.success"));
      await reload();
    }),
    tierChoice,
    closeTierChoice: () => setTierChoice(null),
    /** The tier dialog's conversion; the dialog shows its result. */
    convertTier: async (choice: TierChoice, tierPosition: number | undefined) => {
      await convertQuote(accountId, choice.quote.id, choice.target, { tierPosition });
      await reload();
    },
    send: (doc: DocumentRecord) => guard(async () => {
      if (doc.ksef_status === "sending" || doc.ksef_status === "accepted") return;
      setProgress({ current: 1, total: 1 });
      try {
        const result = await sendOne(doc);
        if (result.success) toast.success(t("ksef.actions.sendSuccess"));
        else toast.error(result.error || t("ksef.errors.sendFailed"));
        await reload();
      } finally {
        setProgress(null);
      }
    }),
    /** The bulk bar's counts: the sent, the failed, and what was not tried (past the limit) as skipped. */
    sendBatch: async (docs: DocumentRecord[]) => {
      const batch = docs.slice(0, KSEF_BATCH_LIMIT);
      let sent = 0;
      let failed = 0;
      try {
        for (let i = 0; i < batch.length; i++) {
          setProgress({ current: i + 1, total: batch.length });
          try {
            if ((await sendOne(batch[i])).success) sent++;
            else failed++;
          } catch {
            failed++;
          }
        }
      } finally {
        setProgress(null);
      }
      if (sent > 0) toast.success(t("ksef.actions.batchSuccess", { count: sent }));
      if (failed > 0) toast.error(t("ksef.actions.batchFailed", { count: failed }));
      await reload();
      return { success: sent, failed, skipped: docs.length - batch.length };
    },
    bulkStatus: (ids: string[], status: string) => changeDocumentsStatus(accountId, ids, status),
    bulkExport: async (docs: DocumentRecord[]) => {
      const counts = { success: 0, skipped: 0, failed: 0 };
      for (const doc of docs) {
        try {
          const { exportDocumentSheet } = await documentOutput();
          if (await exportDocumentSheet(accountId, await readDocument(accountId, doc.id), language, true)) counts.success++;
          else counts.skipped++;
        } catch {
          counts.failed++;
        }
      }
      return counts;
    },
    download: (from: string, to: string) => guard(async () => {
      const refused = receivedRangeError(from, to);
      if (refused) return void toast.error(t(refused));
      const result = await (await import("../ksefImport")).syncReceivedInvoices(accountId, from, to);
      toast.success(t("ksef.download.result").replace("${result.downloaded}", String(result.downloaded))
        .replace("${result.skipped}", String(result.skipped)).replace("${result.failed}", String(result.failed)));
      await reload();
    }),
    viewUpo: (doc: DocumentRecord) => guard(async () => {
      const found = await getUpo(accountId, doc.id);
      if (!found) return void toast.error(t("ksef.upo.notAvailable"));
      if (found.isPdf) {
        // A PDF acknowledgement is not opened inside the application; it is saved instead.
        if (await exportUpoFile(found)) toast.success(t("common.success"));
        return;
      }
      setUpo(found);
    }),
    exportUpo: (doc: DocumentRecord) => guard(async () => {
      const found = await getUpo(accountId, doc.id);
      if (!found) return void toast.error(t("ksef.upo.notAvailable"));
      if (await exportUpoFile(found)) toast.success(t("common.success"));
    }),
  };
}
