import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices";
import { getLanguage } from "../../shell/i18n";
import { downloadImportTemplate, importSchemasByKey } from "../../shell/spreadsheet";

const TEMPLATES = ["filaments", "printers", "models", "orders"] as const;

export default function ImportTemplatesSection() {
  const { t } = useTranslation();
  const toast = useToast();

  const download = async (key: (typeof TEMPLATES)[number]) => {
    try {
      await downloadImportTemplate(importSchemasByKey[key], getLanguage());
    } catch (error) {
      toast.error(`${t("common.error")}: ${String(error)}`);
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("settings.importTemplates")}</h2>
      <p className="muted">{t("settings.importTemplatesDesc")}</p>
      <div className="settings-cards">
        {TEMPLATES.map((key) => (
          <div key={key} className="settings-card" data-testid={`template-${key}`}>
            <strong>{t(`settings.template_${key}`)}</strong>
            <span className="muted">{t(`modules.${key}.name`)}</span>
            <button type="button" className="btn" onClick={() => void download(key)}>
              {t("settings.downloadTemplate")}
            </button>
          </div>
        ))}
      </div>
    </div>
  );
}
