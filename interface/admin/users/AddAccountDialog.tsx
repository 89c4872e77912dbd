import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal, ModalSaveFooter, useFieldErrors } from "../../shell/components";
import { useToast } from "../../shell/notices";
import { addAccount, ROLES, UsersError, roleLabelKey } from "./usersQueries";

const EMPTY = { username: "", displayName: "", password: "", role: "operator" };

interface Props {
  open: boolean;
  actorId: string;
  onClose(): void;
  onAdded(): Promise<void>;
}

export function AddAccountDialog({ open, actorId, onClose, onAdded }: Props) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(EMPTY);
  const [saving, setSaving] = useState(false);
  const fields = useFieldErrors(open);
  const set = (key: keyof typeof EMPTY) => (e: { target: { value: string } }) => {
    const value = e.target.value;
    setForm((f) => ({ ...f, [key]: value }));
  };

  const submit = async () => {
    setSaving(true);
    fields.clear();
    try {
      await addAccount(actorId, form);
      toast.success(t("common.success"));
      setForm(EMPTY);
      onClose();
      await onAdded();
    } catch (error) {
      // What was typed stays in the form.
      if (!fields.take(error)) toast.error(error instanceof UsersError ? t(error.key) : `${t("common.error")}: ${String(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const password = fields.input("password");
  const ruleId = `${password.id}-rule`;
  const describedBy = [ruleId, password["aria-describedby"]].filter(Boolean).join(" ");
  return (
    <Modal
      open={open}
      title={t("users.addUser")}
      onClose={onClose}
      onSubmit={() => void submit()}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("users.addUser")} />}
    >
      <div className="users-form">
        <label className="users-field">
          {t("auth.username")} *
          <input name="username" value={form.username} onChange={set("username")} autoFocus {...fields.input("username")} />
          {fields.message("username")}
        </label>
        <label className="users-field">
          {t("auth.displayName")}
          <input name="displayName" value={form.displayName} onChange={set("displayName")} />
        </label>
        <div className="users-field">
          <label htmlFor={password.id}>{t("auth.password")} *</label>
          {/* The rule is the input's description, not part of its name. */}
          <input name="password" type="password" value={form.password} onChange={set("password")} {...password} aria-describedby={describedBy} />
          <span id={ruleId} className="field-hint">{t("auth.passwordRule")}</span>
          {fields.message("password")}
        </div>
        <label className="users-field">
          {t("users.role")}
          <select name="role" value={form.role} onChange={set("role")}>
            {ROLES.map((r) => (
              <option key={r} value={r}>
                {t(roleLabelKey(r))}
              </option>
            ))}
          </select>
        </label>
        <p className="muted">{t("users.avatarHint")}</p>
      </div>
    </Modal>
  );
}
