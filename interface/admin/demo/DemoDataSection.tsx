import { Database } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { useAuth } from "../../shell/auth/AuthProvider";
import { useToast } from "../../shell/notices";
import { seedDemoData, type DemoSeedSummary } from "./demoSeed";

const SUMMARY_PARTS = ["printers", "filaments", "models", "printJobs"] as const;

/** "15 drukarek / 10 filamentów / 8 modeli / 16 zleceń druku" in the interface language. */
export function seedSummaryText(summary: DemoSeedSummary, t: TFunction): string {
  return SUMMARY_PARTS.map((part) => t(`settings.demoSeedCount.${part}`, { count: summary[part] })).join(" / ");
}

export default function DemoDataSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [running, setRunning] = useState(false);
  const [summary, setSummary] = useState<DemoSeedSummary | null>(null);

  const seed = async () => {
    if (!user) return;
    setRunning(true);
    try {
      const result = await seedDemoData(user.id);
      setSummary(result);
      toast.success(t("settings.demoSeedSuccess", { count: result.printJobs }));
    } catch (error) {
      console.error("[Settings] demo seed failed:", error);
      toast.error(t("settings.demoSeedError"));
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">
        <Database size={18} aria-hidden="true" />
        {t("settings.demoSeedTitle")}
      </h2>
      <p className="muted">{t("settings.demoSeedDesc")}</p>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={!user || running} onClick={() => void seed()}>
          {running ? t("settings.demoSeedRunning") : t("settings.demoSeedButton")}
        </button>
        {summary && (
          <span className="muted" data-testid="demo-seed-summary">
            {seedSummaryText(summary, t)}
          </span>
        )}
      </div>
    </div>
  );
}
