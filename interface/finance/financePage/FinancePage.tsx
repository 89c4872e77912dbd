// The finance page: payments and receivables, the invoicing-service sync and the JPK export.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { readTabParam } from "../../shell/components/tabUrl";
import { Skeleton } from "../../shell/components/Skeleton";
import { lazyComponent } from "../../shell/components/lazyComponent";
import { PaymentsTab } from "./PaymentsTab";
import "../../sales/salesPages.css";
import "../financePages.css";

const TABS = ["payments", "sync", "jpk"] as const;

const AccountingSyncTab = lazyComponent(() => import("../AccountingSyncTab").then((m) => ({ default: m.AccountingSyncTab })), <Skeleton variant="line" count={6} />);
const JpkExportTab = lazyComponent(() => import("../JpkExportTab").then((m) => ({ default: m.JpkExportTab })), <Skeleton variant="line" count={6} />);

export default function FinancePage() {
  const { t } = useTranslation();
  const { canAccess } = usePermissions();
  const [tab, setTab] = useState(() => ((TABS as readonly string[]).includes(readTabParam() ?? "") ? (readTabParam() as string) : "payments"));
  const [lastMutation, setLastMutation] = useState(0);
  // A tab's module loads on its first display and stays mounted afterwards.
  const [visited, setVisited] = useState<Record<string, boolean>>({});
  const choose = (id: string) => {
    setTab(id);
    setVisited((v) => ({ ...v, [id]: true }));
  };
  if (!canAccess("finance", "view")) return <p>{t("common.noPermission")}</p>;
  const onMutate = () => setLastMutation((n) => n + 1);
  return (
    <div className="sales-page finance-page">
      <PageHeader title={t("financePage.title")} subtitle={t("financePage.subtitle")} />
      <Tabs accent="var(--accent)" activeTab={tab} onTabChange={choose}
        tabs={[{ id: "payments", label: t("finance.tabPayments") }, { id: "sync", label: t("finance.tabSync") }, { id: "jpk", label: t("finance.tabJpk") }]}>
        <PaymentsTab onMutate={onMutate} />
        {tab === "sync" || visited.sync ? <AccountingSyncTab lastMutation={lastMutation} onMutate={onMutate} /> : null}
        {tab === "jpk" || visited.jpk ? <JpkExportTab lastMutation={lastMutation} onMutate={onMutate} /> : null}
      </Tabs>
    </div>
  );
}
