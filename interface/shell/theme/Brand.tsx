import iconUrl from "./brand/appIcon.svg";
import logoUrl from "./brand/appLogo.svg";

interface BrandProps {
  size?: number;
  className?: string;
}

const fixed = { objectFit: "contain", userSelect: "none" } as const;

/** The square application icon, `size` pixels wide and high. */
export function AppIcon({ size = 20, className }: BrandProps) {
  return (
    <img src={iconUrl} alt="Quorvane" width={size} height={size} className={className}
      style={{ ...fixed, width: size, height: size }} draggable={false} />
  );
}

/** The wide logo, three times as wide as it is high. */
export function AppLogo({ size = 36, className }: BrandProps) {
  const width = Math.round(size * 3);
  return (
    <img src={logoUrl} alt="Quorvane" width={width} height={size}
      className={["logo-lockup", className].filter(Boolean).join(" ")}
      style={{ ...fixed, width, height: size }} draggable={false} />
  );
}

export function BrandMark({ size = 34, className, variant = "default" }: BrandProps & { variant?: "default" | "lockup" }) {
  return variant === "lockup" ? <AppLogo size={size} className={className} /> : <AppIcon size={size} className={className} />;
}
