// The start page: the account's own grid of widgets, arranged in edit mode.
import { useEffect, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { LayoutGrid, Plus } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { PageHeader } from "../../shell/components/PageHeader";
import { addWidget, defaultLayout, removeWidget, swapWidgets, widgetCatalog, type DashboardWidget } from "./layoutEngine";
import { loadLayout, saveLayout } from "./layoutStore";
import { useDashboardData } from "./useDashboardData";
import { WidgetCard } from "./WidgetCard";
import { widgetDrawing } from "./widgets/WidgetContent";
import { PrinterHealthWidget } from "./widgets/PrinterHealthWidget";
import { QuickActionsWidget } from "./widgets/QuickActionsWidget";
import "./dashboard.css";

const DRAG_TYPE = "application/x-quorvane-widget";

export default function DashboardPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [saved, setSaved] = useState<DashboardWidget[] | null>(null);
  const [widgets, setWidgets] = useState<DashboardWidget[]>([]);
  const [editing, setEditing] = useState(false);
  const [saving, setSaving] = useState(false);
  const { groups, retry } = useDashboardData(saved ? userId : null, widgets, editing);

  useEffect(() => {
    if (!userId) return;
    void loadLayout(userId).then((layout) => {
      setSaved(layout);
      setWidgets(layout);
    });
  }, [userId]);
  if (!userId) return null;

  const save = async () => {
    setSaving(true);
    try {
      await saveLayout(userId, widgets);
      setSaved(widgets);
      setEditing(false);
    } catch (error) {
      console.error("Failed to save dashboard layout:", error);
    } finally {
      setSaving(false);
    }
  };
  const cancel = () => {
    setWidgets(saved ?? defaultLayout());
    setEditing(false);
  };
  const onDrop = (event: DragEvent, targetId: string) => {
    event.preventDefault();
    const draggedId = event.dataTransfer.getData(DRAG_TYPE);
    if (draggedId) setWidgets((w) => swapWidgets(w, draggedId, targetId));
  };
  const titleOf = (type: string) => {
    const entry = widgetCatalog.find((c) => c.type === type);
    return entry ? t(entry.titleKey) : type;
  };

  const body = (w: DashboardWidget) => {
    if (w.type === "quick_actions") return <WidgetCard title={titleOf(w.type)}><QuickActionsWidget /></WidgetCard>;
    if (w.type === "printer_health") return <WidgetCard title={titleOf(w.type)}><PrinterHealthWidget userId={userId} /></WidgetCard>;
    const drawing = widgetDrawing(w.type);
    if (!drawing) return <WidgetCard title={w.type}><p className="muted">{t("dashboard.unknownWidget")}</p></WidgetCard>;
    const [group, draw] = drawing;
    const state = groups[group];
    const title = w.type === "notification_feed" ? t("notifications.title") : titleOf(w.type);
    if (state === undefined || state === "loading") return <WidgetCard title={title} loading />;
    if (!state.ok) return <WidgetCard title={title} error={state.error} onRetry={() => void retry(group)} />;
    return <WidgetCard title={title}>{draw(state.data)}</WidgetCard>;
  };

  const actions = editing ? (
    <div className="row">
      <button type="button" className="btn btn-primary" disabled={saving} onClick={() => void save()}>{t("dashboardGrid.save")}</button>
      <button type="button" className="btn" disabled={saving} onClick={cancel}>{t("dashboardGrid.cancel")}</button>
      <button type="button" className="btn" disabled={saving} onClick={() => setWidgets(defaultLayout())}>{t("dashboardGrid.reset")}</button>
    </div>
  ) : (
    <button type="button" className="btn" onClick={() => setEditing(true)}>
      <LayoutGrid size={14} aria-hidden="true" /> {t("dashboardGrid.editMode")}
    </button>
  );
  const present = new Set(widgets.map((w) => w.type));
  return (
    <div className="dashboard-page">
      <PageHeader title={t("modules.dashboard.name")} subtitle={t("dashboard.subtitle")} actions={actions} />
      {editing && (
        <section className="widget-palette" aria-label={t("dashboardGrid.addWidget", { defaultValue: "Dodaj widget" })}>
          <h2>{t("dashboardGrid.addWidget", { defaultValue: "Dodaj widget" })}</h2>
          <div className="row">
            {widgetCatalog.map((c) => (
              <button key={c.type} type="button" className="btn" disabled={present.has(c.type)} onClick={() => setWidgets((w) => addWidget(w, c.type))}>
                <Plus size={14} aria-hidden="true" /> {t(c.titleKey)}
              </button>
            ))}
          </div>
        </section>
      )}
      <div className={editing ? "dashboard-grid editing" : "dashboard-grid"} data-testid="dashboard-grid">
        {widgets.map((w) => (
          <div
            key={w.id}
            className="dashboard-cell"
            data-widget={w.type}
            style={{ gridColumn: `${w.gridCol} / span ${w.sizeW}`, gridRow: `${w.gridRow} / span ${w.sizeH}` }}
            draggable={editing}
            onDragStart={(e) => e.dataTransfer.setData(DRAG_TYPE, w.id)}
            onDragOver={(e) => editing && e.preventDefault()}
            onDrop={(e) => editing && onDrop(e, w.id)}
          >
            {body(w)}
            {editing && (
              <button
                type="button" className="icon-btn widget-remove"
                aria-label={`${t("common.remove")}: ${titleOf(w.type)}`} title={t("common.remove")}
                onClick={() => setWidgets((list) => removeWidget(list, w.id))}
              >
                ×
              </button>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}
