import type { CSSProperties } from "react";
import { useTranslation } from "react-i18next";

export interface SkeletonProps {
  variant?: string;
  width?: number | string;
  height?: number | string;
  count?: number;
  className?: string;
}

export function Skeleton({ variant = "line", width, height, count = 1, className }: SkeletonProps) {
  const { t } = useTranslation();
  const extra = className ? ` ${className}` : "";
  const size: CSSProperties = { width, height }; // numbers are pixels
  const blocks =
    variant === "text"
      ? [
          <span key="a" className="skeleton skeleton-text" style={{ width: "100%" }} />,
          <span key="b" className="skeleton skeleton-text" style={{ width: "60%" }} />,
        ]
      : Array.from({ length: Math.max(0, Math.floor(count) || 0) }, (_, i) => (
          <span key={i} className={`skeleton skeleton-${variant}`} style={size} />
        ));
  return (
    <div role="status" aria-busy="true" aria-label={t("common.loading")} className={`skeleton-group${extra}`}>
      {blocks}
    </div>
  );
}
