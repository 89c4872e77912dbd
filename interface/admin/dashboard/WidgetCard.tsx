import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Skeleton } from "../../shell/components/Skeleton";

export interface WidgetCardProps {
  title: string;
  loading?: boolean;
  error?: string | null;
  onRetry?: () => void;
  children?: ReactNode;
}

/** A widget's frame: its title, and the placeholder, the error with a retry, or the content. */
export function WidgetCard({ title, loading, error, onRetry, children }: WidgetCardProps) {
  const { t } = useTranslation();
  let body: ReactNode = children;
  if (loading) body = <Skeleton variant="line" count={3} />;
  else if (error) {
    body = (
      <div className="widget-error" role="alert">
        <span>{error}</span>
        {onRetry && (
          <button type="button" className="btn" onClick={onRetry}>
            {t("common.retry", { defaultValue: "Ponów" })}
          </button>
        )}
      </div>
    );
  }
  return (
    <section className="widget-card" aria-label={title}>
      <header className="widget-header">
        <h2>{title}</h2>
      </header>
      <div className="widget-body">{body}</div>
    </section>
  );
}
