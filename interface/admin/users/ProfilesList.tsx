import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Plus, Trash2 } from "lucide-react";
import { Modal, useFieldErrors } from "../../shell/components";
import { useConfirm } from "../../shell/notices";
import type { Act } from "./PermissionsPanel";
import { createProfile, deleteProfile, type ProfileRow } from "./permissionsQueries";

interface Props {
  actorId: string;
  profiles: ProfileRow[];
  selectedId: string | null;
  onSelect(id: string): void;
  onDeleted(id: string): void;
  act: Act;
}

export function ProfilesList({ actorId, profiles, selectedId, onSelect, onDeleted, act }: Props) {
  const { t } = useTranslation();
  const { confirm } = useConfirm();
  const [creating, setCreating] = useState(false);
  const [name, setName] = useState("");
  const [description, setDescription] = useState("");
  const fields = useFieldErrors(creating);

  const create = async () => {
    fields.clear();
    // A refusal keeps the dialog with what was typed.
    if (!(await act(() => createProfile(actorId, name, description), t("common.success"), false, fields))) return;
    setCreating(false);
    setName("");
    setDescription("");
  };

  const remove = async (profile: ProfileRow) => {
    const yes = await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") });
    if (!yes) return;
    await act(() => deleteProfile(actorId, profile.id), t("common.success"), true);
    onDeleted(profile.id);
  };

  return (
    <section className="permissions-block">
      <div className="row">
        <h3>{t("permissions.profiles")}</h3>
        <button type="button" className="btn btn-icon" aria-label={t("permissions.newProfile")} onClick={() => setCreating(true)}>
          <Plus size={16} aria-hidden="true" />
        </button>
      </div>
      {profiles.length === 0 ? (
        <p className="muted">{t("common.empty")}</p>
      ) : (
        <ul className="profiles-list">
          {profiles.map((p) => (
            <li key={p.id} className={p.id === selectedId ? "profiles-item profiles-item--active" : "profiles-item"}>
              <button type="button" className="btn-plain" onClick={() => onSelect(p.id)} aria-pressed={p.id === selectedId}>
                <strong>{p.name}</strong>{" "}
                <span className="muted">
                  {p.users_count} {t("permissions.usersAssigned")}
                </span>
              </button>
              <button type="button" className="btn btn-icon" aria-label={`${t("common.delete")}: ${p.name}`} onClick={() => void remove(p)}>
                <Trash2 size={16} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <Modal
        open={creating}
        size="sm"
        title={t("permissions.newProfile")}
        onClose={() => setCreating(false)}
        onSubmit={() => void create()}
        footer={
          <>
            <button type="button" className="btn" onClick={() => setCreating(false)}>
              {t("common.cancel")}
            </button>
            <button type="submit" className="btn btn-primary">
              {t("common.save")}
            </button>
          </>
        }
      >
        <div className="users-form">
          <label className="settings-field">
            {t("permissions.profileName")} *
            <input name="profileName" value={name} onChange={(e) => setName(e.target.value)} autoFocus {...fields.input("profileName")} />
            {fields.message("profileName")}
          </label>
          <label className="settings-field">
            {t("permissions.profileDescription")}
            <input name="profileDescription" value={description} onChange={(e) => setDescription(e.target.value)} />
          </label>
        </div>
      </Modal>
    </section>
  );
}
