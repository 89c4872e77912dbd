import { useTranslation } from "react-i18next";

export function ModuleLoading() {
  const { t } = useTranslation();
  return (
    <div className="module-loading" role="status">
      <div className="spinner" aria-hidden="true" />
      <span>{t("common.loadingModule")}</span>
    </div>
  );
}
