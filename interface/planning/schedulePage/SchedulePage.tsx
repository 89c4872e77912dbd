// The planner's desk: the day grid, the print queue, batches and the Gantt
// scheduler, sharing one change counter so each tab reloads after another changed data.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { DAY_COUNTS } from "../schedule/dayGrid";
import { BatchPrintingTab } from "./BatchPrintingTab";
import { DayGridTab } from "./DayGridTab";
import { GanttTab } from "./GanttTab";
import { PrintQueueTab } from "./PrintQueueTab";
import "../../sales/salesPages.css";
import "../planningPages.css";
import "./schedulePage.css";

export interface TabProps {
  lastMutation: number;
  onMutate: () => void;
}

export default function SchedulePage() {
  const { t } = useTranslation();
  const [tab, setTab] = useState("schedule");
  const [days, setDays] = useState<number>(7);
  const [changes, setChanges] = useState(0);
  const onMutate = () => setChanges((n) => n + 1);
  const props = { lastMutation: changes, onMutate };
  return (
    <div className="plan-page">
      <PageHeader
        title={t("schedule.title")}
        subtitle={t("schedule.subtitle")}
        actions={
          <select aria-label={t("schedule.dayCount")} value={days} onChange={(e) => setDays(Number(e.target.value))}>
            {DAY_COUNTS.map((n) => <option key={n} value={n}>{n} {t("schedule.days")}</option>)}
          </select>
        }
      />
      <Tabs
        tabs={[
          { id: "schedule", label: t("schedule.tabSchedule") },
          { id: "queue", label: t("schedule.tabQueue") },
          { id: "batch", label: t("nesting.batchPrinting") },
          { id: "auto", label: t("schedule.tabAuto") },
        ]}
        activeTab={tab}
        onTabChange={setTab}
        keepMounted={false}
        accent="var(--sys-production)"
      >
        <DayGridTab days={days} {...props} />
        <PrintQueueTab {...props} />
        <BatchPrintingTab {...props} />
        <GanttTab {...props} />
      </Tabs>
    </div>
  );
}
