// Which component draws a widget, and which group's data it takes.
import type { ReactNode } from "react";
import type { GroupName } from "../dashboardGroups";
import type { Indicators } from "../dashboardQueries";
import type { Alerts, Business, Charts, Lists } from "../dashboardReads";
import { IndicatorWidget } from "./IndicatorWidget";
import { PrinterStatusWidget, ProductionTimelineWidget, QueueStatusWidget, RecentOrdersWidget } from "./ListWidgets";
import { DeadlinesWidget, NotificationFeedWidget, StockAlertsWidget } from "./AlertWidgets";
import { FilamentUsageWidget, SalesChartWidget, TopModelsWidget } from "./ChartWidgets";
import { ContinuousPrintingWidget, DynamicPricingWidget, ExecutiveKpisWidget } from "./BusinessWidgets";

type Draw = (data: never) => ReactNode;

const DRAW: Record<string, [GroupName, Draw]> = {
  printer_status: ["lists", (d: Lists) => <PrinterStatusWidget data={d} />],
  queue_status: ["lists", (d: Lists) => <QueueStatusWidget data={d} />],
  recent_orders: ["lists", (d: Lists) => <RecentOrdersWidget data={d} />],
  production_timeline: ["lists", (d: Lists) => <ProductionTimelineWidget data={d} />],
  stock_alerts: ["alerts", (d: Alerts) => <StockAlertsWidget data={d} />],
  calendar_deadlines: ["alerts", (d: Alerts) => <DeadlinesWidget data={d} />],
  notification_feed: ["alerts", (d: Alerts) => <NotificationFeedWidget data={d} />],
  sales_chart: ["charts", (d: Charts) => <SalesChartWidget data={d} />],
  filament_usage_chart: ["charts", (d: Charts) => <FilamentUsageWidget data={d} />],
  top_models: ["charts", (d: Charts) => <TopModelsWidget data={d} />],
  executive_kpis: ["business", (d: Business) => <ExecutiveKpisWidget data={d} />],
  continuous_printing: ["business", (d: Business) => <ContinuousPrintingWidget data={d} />],
  dynamic_pricing: ["business", (d: Business) => <DynamicPricingWidget pricing={d.pricing} />],
};

/** The group a widget reads from (none for those that read alone), and how its data is drawn. */
export function widgetDrawing(type: string): [GroupName, (data: unknown) => ReactNode] | null {
  if (type.startsWith("kpi_")) return ["indicators", (d) => <IndicatorWidget type={type} data={d as Indicators} />];
  const entry = DRAW[type];
  return entry ? [entry[0], entry[1] as (data: unknown) => ReactNode] : null;
}
