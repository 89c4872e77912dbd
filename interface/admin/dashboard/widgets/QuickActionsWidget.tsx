import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";

const ACTIONS = [
  ["dashboard.quickNewJob", "/print-jobs"],
  ["dashboard.quickNewOrder", "/orders"],
  ["dashboard.quickNewFilament", "/filaments"],
  ["dashboard.quickModelBrowser", "/model-browser"],
] as const;

export function QuickActionsWidget() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <div className="quick-actions">
      {ACTIONS.map(([key, path]) => (
        <button key={path} type="button" className="btn" onClick={() => navigate(path)}>
          {t(key)}
        </button>
      ))}
    </div>
  );
}
