// The finance page: payments and receivables, the invoicing-service sync and the JPK export.
import { useEffect, useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { readTabParam } from "../../shell/components/tabUrl";
import { loadFinanceTab, type MutationProps } from "./financeTabsBridge";
import { PaymentsTab } from "./PaymentsTab";
import "../../sales/salesPages.css";
import "../financePages.css";

const TABS = ["payments", "sync", "jpk"] as const;

function LinkedTab({ name, ...props }: MutationProps & { name: "AccountingSyncTab" | "JpkExportTab" }) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<{ component: ComponentType<MutationProps> | null } | undefined>();
  useEffect(() => {
    loadFinanceTab(name).then((component) => setTab({ component }), () => setTab({ component: null }));
  }, [name]);
  if (!tab) return null;
  if (!tab.component) return <p className="muted">{t("finance.unavailable")}</p>;
  const Component = tab.component;
  return <Component {...props} />;
}

export default function FinancePage() {
  const { t } = useTranslation();
  const { canAccess } = usePermissions();
  const [tab, setTab] = useState(() => ((TABS as readonly string[]).includes(readTabParam() ?? "") ? (readTabParam() as string) : "payments"));
  const [lastMutation, setLastMutation] = useState(0);
  if (!canAccess("finance", "view")) return <p>{t("common.noPermission")}</p>;
  const onMutate = () => setLastMutation((n) => n + 1);
  return (
    <div className="sales-page finance-page">
      <PageHeader title={t("financePage.title")} subtitle={t("financePage.subtitle")} />
      <Tabs accent="var(--accent)" activeTab={tab} onTabChange={setTab}
        tabs={[{ id: "payments", label: t("finance.tabPayments") }, { id: "sync", label: t("finance.tabSync") }, { id: "jpk", label: t("finance.tabJpk") }]}>
        <PaymentsTab onMutate={onMutate} />
        <LinkedTab name="AccountingSyncTab" lastMutation={lastMutation} onMutate={onMutate} />
        <LinkedTab name="JpkExportTab" lastMutation={lastMutation} onMutate={onMutate} />
      </Tabs>
    </div>
  );
}
