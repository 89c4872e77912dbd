import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { getLanguage, setLanguage, type Language } from "../../shell/i18n";
import { saveAccountLanguage } from "./profileQueries";
import { failureNotice } from "../../shell/notices/errorText";

const CHOICES: Array<{ code: Language; label: string }> = [
  { code: "pl", label: "Polski" },
  { code: "en", label: "English" },
  { code: "de", label: "Deutsch" },
];

export default function AppearanceSection() {
  const { t } = useTranslation();
  const { user, setUser } = useAuth();
  const toast = useToast();
  const active = getLanguage();

  const choose = async (code: Language) => {
    setLanguage(code);
    if (!user) return;
    try {
      await saveAccountLanguage(user.id, code);
      setUser({ ...user, language: code });
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("settings.appearance")}</h2>
      <span className="muted">{t("settings.language")}</span>
      <div className="settings-choice" role="group" aria-label={t("settings.language")}>
        {CHOICES.map((c) => (
          <button key={c.code} type="button" className="btn" aria-pressed={active === c.code} onClick={() => void choose(c.code)}>
            {c.label}
          </button>
        ))}
      </div>
    </div>
  );
}
