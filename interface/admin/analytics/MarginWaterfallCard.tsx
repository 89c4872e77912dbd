import { useState } from "react";
import { useTranslation } from "react-i18next";
import { todayIso } from "../../finance/currencies";
import { addDays } from "../../planning/analytics/calendar";
import type { WaterfallStep } from "../../shell/spreadsheet/marginWaterfall";
import { useToast } from "../../shell/notices";
import { waterfallSteps } from "./analyticsRules";
import { readWaterfallSums } from "./analyticsQueries";
import { WaterfallChart } from "./charts/WaterfallChart";
import { failureNotice } from "../../shell/notices/errorText";

/** Revenue of the completed jobs in a period, less its four costs, as a waterfall. */
export function MarginWaterfallCard({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const toast = useToast();
  const today = todayIso();
  const [from, setFrom] = useState(addDays(today, -30));
  const [to, setTo] = useState(today);
  const [steps, setSteps] = useState<WaterfallStep[] | null>(null);
  const [busy, setBusy] = useState(false);

  const generate = async () => {
    setBusy(true);
    try {
      const sums = await readWaterfallSums(userId, from, to);
      setSteps(
        waterfallSteps(sums, {
          revenue: t("reports.revenue"), material: t("reports.materialCost"), energy: t("reports.energyCost"),
          labour: t("reports.laborCost"), depreciation: t("reports.depreciationCost"), netProfit: t("reports.netProfit"),
        }),
      );
    } catch (error) {
      console.error("[Analytics] waterfall failed:", error);
      toast.error(failureNotice(error, t));
    } finally {
      setBusy(false);
    }
  };
  const exportSteps = async () => {
    if (!steps) return;
    try {
      const { exportMarginWaterfall } = await import("../../shell/spreadsheet/marginWaterfall");
      await exportMarginWaterfall(steps, { from, to }, {
        title: t("reports.marginWaterfall"),
        colLabel: t("reports.waterfall.colLabel"), colValue: t("reports.waterfall.colValue"),
        colPctRevenue: t("reports.waterfall.colPctRevenue"), colType: t("reports.waterfall.colType"),
        typeRevenue: t("reports.waterfall.typeRevenue"), typeCost: t("reports.waterfall.typeCost"),
        typeProfit: t("reports.waterfall.typeProfit"), summaryRow: t("reports.waterfall.summaryRow"),
      });
    } catch (error) {
      console.error("[Analytics] waterfall export failed:", error);
      toast.error(failureNotice(error, t));
    }
  };
  return (
    <section className="analytics-section" data-testid="margin-waterfall">
      <h2>{t("reports.marginWaterfall")}</h2>
      <div className="analytics-toolbar">
        <label className="analytics-field">
          {t("reports.from")}
          <input type="date" value={from} max={to} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label className="analytics-field">
          {t("reports.to")}
          <input type="date" value={to} min={from} onChange={(e) => setTo(e.target.value)} />
        </label>
        <button type="button" className="btn btn-primary" disabled={busy || !from || !to} onClick={() => void generate()}>
          {busy ? t("common.loading") : t("reports.generate")}
        </button>
        {steps && (
          <button type="button" className="btn" onClick={() => void exportSteps()}>
            {t("reports.exportExcel")}
          </button>
        )}
      </div>
      {steps && <WaterfallChart steps={steps} title={t("reports.marginWaterfall")} />}
    </section>
  );
}
