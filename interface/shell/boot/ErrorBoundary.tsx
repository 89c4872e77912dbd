import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertTriangle } from "lucide-react";
import { useTranslation } from "react-i18next";
import { logAudit } from "../audit/auditLog";
import { loadSession } from "../auth/session";

const CUT = 5_000;

/** The crash entry a caught render error leaves in the audit log. */
export function recordCrash(error: Error, componentStack: string | null | undefined): void {
  try {
    const fields = [
      { field: "event_type", oldValue: null, newValue: "crash" },
      { field: "message", oldValue: null, newValue: String(error?.message ?? "") },
    ];
    if (error?.stack) fields.push({ field: "stack", oldValue: null, newValue: error.stack.slice(0, CUT) });
    if (componentStack) fields.push({ field: "componentStack", oldValue: null, newValue: componentStack.slice(0, CUT) });
    let userId = "unknown";
    try {
      userId = loadSession()?.id ?? "unknown";
    } catch {
      // No readable session: the crash still gets recorded.
    }
    void logAudit({ userId, module: "system", operation: "create", changedFields: fields });
  } catch {
    // Recording a crash must never crash the error screen.
  }
}

export function crashDetails(error: Error | null, componentStack: string | null, now = new Date()): string {
  return [
    `Error: ${error?.message || "Unknown"}`,
    "",
    "Stack:",
    error?.stack || "N/A",
    "",
    "Component Stack:",
    componentStack || "N/A",
    "",
    `Timestamp: ${now.toISOString()}`,
    "",
    "App: Quorvane Desktop",
  ].join("\n");
}

function ErrorScreen({ error, componentStack, onBack }: { error: Error; componentStack: string | null; onBack: () => void }) {
  const { t } = useTranslation();
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(crashDetails(error, componentStack));
    } catch {
      console.error("[ErrorBoundary] Clipboard write failed");
    }
  };
  return (
    <section className="page-section error-boundary" role="alert" data-testid="error-boundary">
      <AlertTriangle size={40} aria-hidden="true" />
      <h1>{t("errorBoundary.title")}</h1>
      <p>{t("errorBoundary.message")}</p>
      <pre className="error-message">{error.message}</pre>
      <div className="row">
        <button type="button" className="btn btn-primary" onClick={onBack}>
          {t("errorBoundary.backToDashboard")}
        </button>
        <button type="button" className="btn" onClick={() => void copy()}>
          {t("errorBoundary.copyDetails")}
        </button>
      </div>
    </section>
  );
}

interface Props {
  children: ReactNode;
  /** A change of this value (the route path) clears a shown error. */
  resetKey?: string;
}

interface State {
  error: Error | null;
  componentStack: string | null;
  resetKey?: string;
}

export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, componentStack: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey !== state.resetKey) {
      return { resetKey: props.resetKey, error: null, componentStack: null };
    }
    return null;
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error("[ErrorBoundary] Caught error:", error);
    this.setState({ componentStack: info.componentStack ?? null });
    recordCrash(error, info.componentStack);
  }

  private back = () => {
    this.setState({ error: null, componentStack: null });
    window.location.hash = "#/";
  };

  render() {
    if (this.state.error) {
      return <ErrorScreen error={this.state.error} componentStack={this.state.componentStack} onBack={this.back} />;
    }
    return this.props.children;
  }
}
