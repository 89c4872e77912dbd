import { Component, type ErrorInfo, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { recordCrash } from "../../shell/boot/ErrorBoundary";

function SectionFailed({ titleKey, message }: { titleKey: string; message: string }) {
  const { t } = useTranslation();
  return (
    <div className="settings-section-body" role="alert">
      <h2 className="settings-section-title">{t(titleKey)}</h2>
      <p className="muted">{t("errorBoundary.message")}</p>
      <pre className="error-message">{message}</pre>
    </div>
  );
}

/** Keeps a section that fails to load or draw from taking the page and the other sections with it. */
export class SectionBoundary extends Component<{ titleKey: string; children: ReactNode }, { error: Error | null }> {
  state = { error: null as Error | null };

  static getDerivedStateFromError(error: Error) {
    return { error };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[Settings] section failed:", error);
    recordCrash(error, info.componentStack);
  }

  render() {
    if (this.state.error) return <SectionFailed titleKey={this.props.titleKey} message={this.state.error.message} />;
    return this.props.children;
  }
}
