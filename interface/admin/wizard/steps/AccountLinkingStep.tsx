import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Check, Info } from "lucide-react";
import { useAuth } from "../../../shell/auth";
import { Tabs } from "../../../shell/components/Tabs";
import type { CloudPlatform } from "../../../printers/clouds/cloudAccounts";
import { linkCloudAccount, type LinkFields } from "../accountLinking";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";

const TABS: { id: CloudPlatform; label: string }[] = [
  { id: "bambu_lab", label: "Bambu Lab" },
  { id: "prusa_connect", label: "Prusa Connect" },
  { id: "anycubic_cloud", label: "Anycubic Cloud" },
];
const EMPTY: LinkFields = { email: "", password: "", apiKey: "" };

export default function AccountLinkingStep(props: StepProps) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [tab, setTab] = useState<CloudPlatform>("bambu_lab");
  const [fields, setFields] = useState<LinkFields>(EMPTY);
  const [linked, setLinked] = useState<Set<CloudPlatform>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const set = (key: keyof LinkFields) => (e: React.ChangeEvent<HTMLInputElement>) => setFields({ ...fields, [key]: e.target.value });

  const connect = async () => {
    setBusy(true);
    setError(null);
    try {
      await linkCloudAccount(user?.id ?? null, tab, fields);
      setLinked(new Set(linked).add(tab));
      setFields(EMPTY);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  const label = TABS.find((x) => x.id === tab)!.label;
  const form =
    tab === "prusa_connect" ? (
      <>
        <Field label="API Key">
          <input type="password" autoComplete="off" value={fields.apiKey} onChange={set("apiKey")} />
        </Field>
        <p className="muted">
          {t("wizard.account_linking.prusaHint")} <span translate="no">Settings → API Keys</span>
        </p>
      </>
    ) : (
      <>
        <Field label={t("wizard.account_linking.email")}>
          <input type="email" autoComplete="off" value={fields.email} onChange={set("email")} />
        </Field>
        <Field label={t("wizard.account_linking.password")}>
          <input type="password" autoComplete="off" value={fields.password} onChange={set("password")} />
        </Field>
      </>
    );
  return (
    <StepFrame {...props} title={t("wizard.steps.account_linking")} onNextClick={props.onNext} error={error}>
      <p className="row">
        <Info size={16} aria-hidden="true" /> {t("wizard.fields.optional")} {t("wizard.account_linking.later")}
      </p>
      <Tabs
        syncUrl={false}
        keepMounted={false}
        tabs={TABS.map((x) => ({ id: x.id, label: x.label, icon: linked.has(x.id) ? Check : undefined }))}
        activeTab={tab}
        onTabChange={(id) => {
          setTab(id as CloudPlatform);
          setError(null);
        }}
      >
        {TABS.map((x) => (
          <div key={x.id} className="wizard-step-body">
            {x.id === tab && form}
          </div>
        ))}
      </Tabs>
      <div className="row">
        <button type="button" className="btn" disabled={busy} onClick={() => void connect()}>
          {busy ? t("common.loading") : `${t("wizard.account_linking.connect")} ${label}`}
        </button>
        {linked.size > 0 && (
          <span className="muted" data-testid="linked-count">
            {t("wizard.account_linking.linked", { count: linked.size })}
          </span>
        )}
      </div>
    </StepFrame>
  );
}
