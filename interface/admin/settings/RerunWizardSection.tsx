import { RefreshCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { useConfirm, useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { deleteFirstRunMarker, resetWizardState } from "../firstRun";
import { failureNotice } from "../../shell/notices/errorText";

export default function RerunWizardSection() {
  const { t } = useTranslation();
  const { isAdmin } = usePermissions();
  const { confirm } = useConfirm();
  const toast = useToast();
  const navigate = useNavigate();
  if (!isAdmin) return null;

  const rerun = async () => {
    const yes = await confirm({
      message: t("wizard.rerun_section.confirmMessage"),
      confirmText: t("wizard.rerun_section.confirmButton"),
    });
    if (!yes) return;
    try {
      await deleteFirstRunMarker();
      await resetWizardState();
      toast.success(t("wizard.rerun_section.started"));
      navigate("/wizard");
    } catch (error) {
      console.error("[Settings] Re-run wizard failed:", error);
      toast.error(failureNotice(error, t));
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">
        <RefreshCw size={18} aria-hidden="true" />
        {t("wizard.rerun_section.sectionTitle")}
      </h2>
      <p className="muted">{t("wizard.rerun_section.sectionDescription")}</p>
      <div className="row">
        <button type="button" className="btn btn-primary" onClick={() => void rerun()}>
          {t("wizard.rerun_section.button")}
        </button>
      </div>
    </div>
  );
}
