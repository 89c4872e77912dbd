import type { ReactNode } from "react";

export interface EmptyStateProps {
  illustration?: ReactNode;
  icon?: ReactNode;
  title?: ReactNode;
  hint?: ReactNode;
  action?: ReactNode;
  size?: "sm" | "md" | "lg";
}

export function EmptyState({ illustration, icon, title, hint, action, size = "md" }: EmptyStateProps) {
  const picture = illustration ?? icon;
  return (
    <div role="status" aria-live="polite" className={`empty-state-block empty-state-${size}`}>
      {picture && <div className="empty-state-picture">{picture}</div>}
      {title && <h3 className="empty-state-title">{title}</h3>}
      {hint && <p className="empty-state-hint">{hint}</p>}
      {action && <div className="empty-state-action">{action}</div>}
    </div>
  );
}
