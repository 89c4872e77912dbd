import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { AUTH_ERROR_TEXTS, createAccount, useAuth, validatePasswordStrength } from "../../../shell/auth";
import { accountStepMode, administratorExists, type AccountStepMode } from "../wizardQueries";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";
import { useStepAction } from "./useStepAction";

export default function AdminAccountStep(props: StepProps) {
  const { t } = useTranslation();
  const { user, setUser } = useAuth();
  const [mode, setMode] = useState<AccountStepMode | null>(null);
  const [form, setForm] = useState({ username: "", displayName: "", password: "", repeat: "" });
  const { busy, error, run } = useStepAction(props.onNext);

  useEffect(() => {
    let live = true;
    administratorExists().then(
      (exists) => live && setMode(accountStepMode(user?.role ?? null, exists)),
      () => live && setMode(accountStepMode(user?.role ?? null, true)),
    );
    return () => {
      live = false;
    };
  }, [user?.role]);

  // Nothing to do here: the step says so and moves on by itself.
  useEffect(() => {
    if (mode === "already-admin" || mode === "admin-exists") props.onNext();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [mode]);

  if (mode === null) return <p className="muted">{t("common.loading")}</p>;
  if (mode !== "form") {
    return (
      <StepFrame {...props} onSkip={undefined} title={t("wizard.steps.admin_account")} hideNext>
        {mode === "already-admin" ? (
          <p>
            {t("wizard.admin.readyBefore")} <strong translate="no">{user?.username}</strong> {t("wizard.admin.readyAfter")}
          </p>
        ) : (
          <p>{t("wizard.adminExists")}</p>
        )}
      </StepFrame>
    );
  }

  const set = (key: keyof typeof form) => (e: { target: { value: string } }) => {

    const value = e.target.value;

    setForm((f) => ({ ...f, [key]: value }));

  };
  const next = () =>
    run(async () => {
      const username = form.username.trim();
      if (username.length < 3) return t("auth.usernameTooShort");
      const strength = validatePasswordStrength(form.password);
      if (!strength.valid) return t(`authPicker.${strength.error}`);
      if (form.password !== form.repeat) return t("auth.passwordMismatch");
      const result = await createAccount(username, form.password, form.displayName.trim() || username);
      if (!result.ok) return t(AUTH_ERROR_TEXTS[result.error]);
      setUser(result.user);
      return null;
    });

  return (
    <StepFrame {...props} onSkip={undefined} title={t("wizard.steps.admin_account")} subtitle={t("auth.firstTimeSubtitle")} error={error} busy={busy} onNextClick={() => void next()}>
      <div className="settings-form">
        <Field label={t("auth.username")}>
          <input name="username" value={form.username} placeholder={t("wizard.admin.usernamePlaceholder")} onChange={set("username")} />
        </Field>
        <Field label={t("auth.displayName")}>
          <input name="displayName" value={form.displayName} onChange={set("displayName")} />
        </Field>
        <Field label={t("auth.password")}>
          <input name="password" type="password" value={form.password} onChange={set("password")} />
        </Field>
        <Field label={t("auth.confirmPassword")}>
          <input name="repeat" type="password" value={form.repeat} placeholder={t("wizard.admin.repeatPlaceholder")} onChange={set("repeat")} />
        </Field>
      </div>
    </StepFrame>
  );
}
