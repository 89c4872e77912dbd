// A catalog icon: the module's image when it has one, else its line icon.
// An image that fails to load falls back to the line icon, so a missing file
// never leaves a broken picture in the navigation.
import { useState, type CSSProperties } from "react";
import {
  Activity, Box, Brain, Briefcase, Calculator, ChartPie, CircleUser, ClipboardList, Cpu, FileText, Film, Globe,
  Layers, LayoutDashboard, MonitorSmartphone, Network, Package, Printer, Receipt, Repeat, Scissors, Shield,
  ShoppingCart, SlidersHorizontal, Truck, Users, Warehouse, Wrench, type LucideIcon,
} from "lucide-react";
import { iconAssetUrl, type IconAssetName, type LineIconName } from "./moduleCatalog";

const lineIcons: Record<LineIconName, LucideIcon> = {
  cpu: Cpu, warehouse: Warehouse, "shopping-cart": ShoppingCart, "chart-pie": ChartPie, printer: Printer,
  shield: Shield, layers: Layers, "clipboard-list": ClipboardList, "layout-dashboard": LayoutDashboard,
  scissors: Scissors, repeat: Repeat, package: Package, box: Box, briefcase: Briefcase, "file-text": FileText,
  users: Users, globe: Globe, receipt: Receipt, truck: Truck, "circle-user": CircleUser, calculator: Calculator,
  "monitor-smartphone": MonitorSmartphone, wrench: Wrench, film: Film, brain: Brain,
  "sliders-horizontal": SlidersHorizontal, activity: Activity, network: Network,
};

export interface ModuleIconProps {
  icon: LineIconName;
  iconAsset?: IconAssetName;
  size?: number;
  className?: string;
  style?: CSSProperties;
  strokeWidth?: number;
  title?: string;
}

// Images that failed once are not asked for again in this page's life.
const missingImages = new Set<string>();

export function ModuleIcon({ icon, iconAsset, size = 16, className, style, strokeWidth = 2, title }: ModuleIconProps) {
  const url = iconAsset ? iconAssetUrl(iconAsset) : null;
  const [failed, setFailed] = useState(() => url !== null && missingImages.has(url));
  if (url && !failed) {
    return (
      <img
        src={url}
        width={size}
        height={size}
        alt=""
        aria-hidden="true"
        draggable={false}
        className={className}
        title={title}
        style={{ objectFit: "contain", ...style }}
        onError={() => {
          missingImages.add(url);
          setFailed(true);
        }}
      />
    );
  }
  const Line = lineIcons[icon];
  return (
    <Line size={size} strokeWidth={strokeWidth} className={className} style={style} aria-hidden="true">
      {title ? <title>{title}</title> : null}
    </Line>
  );
}
