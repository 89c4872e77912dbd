// The floor plan tab: the account's plan with the printers' states refreshed
// every 10 s; editors place printers, elements and zones and save the layout.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { v4 as uuidv4 } from "uuid";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { roomSide } from "../floorPlan/floorPlanGeometry";
import { createFloorPlan, emptyLayout, loadFloorPlan, planPrinterStates, saveFloorPlan, ZONE_COLOURS, type FloorPlanLayout, type PlanPrinterState, type RoomElement } from "../floorPlan/floorPlanStore";
import { failureText } from "../fleetErrors";
import { FloorPlanCanvas } from "./FloorPlanCanvas";
import { FloorPlanDialogs, type PlanDialog } from "./FloorPlanDialogs";

export const PLAN_REFRESH_MS = 10_000;

/** `active`: the tab is shown; the plan is read (and the creation dialog offered) on its first showing. */
export function FloorPlanTab({ accountId, active }: { accountId: string; active: boolean }) {
  const { t } = useTranslation();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const canView = canAccess("printer_monitor", "view");
  const canEdit = canAccess("printer_monitor", "edit");
  const [layout, setLayout] = useState<FloorPlanLayout>(emptyLayout());
  const [states, setStates] = useState<PlanPrinterState[]>([]);
  const [editing, setEditing] = useState(false);
  const [dialog, setDialog] = useState<PlanDialog>(null);
  const [loaded, setLoaded] = useState<string | null>(null);

  useEffect(() => {
    if (!active || loaded === accountId) return;
    setLoaded(accountId);
    let live = true;
    loadFloorPlan(accountId).then(
      (plan) => {
        if (!live) return;
        if (plan) setLayout(plan);
        else setDialog("create");
      },
      (error) => toast.error(failureText(error, t)),
    );
    return () => {
      live = false;
    };
  }, [accountId, active]); // eslint-disable-line react-hooks/exhaustive-deps
  const refresh = useCallback(() => {
    planPrinterStates(accountId).then(setStates, (error) => console.warn("[FloorPlan] states could not be read:", error));
  }, [accountId]);
  useEffect(() => {
    if (!active) return;
    refresh();
    if (editing) return;
    const timer = setInterval(refresh, PLAN_REFRESH_MS);
    return () => clearInterval(timer);
  }, [refresh, editing, active]);

  if (!canView) return null;
  const byId = new Map(states.map((s) => [s.id, s]));
  const unplaced = states.filter((s) => !layout.printers.some((p) => p.printer_id === s.id));
  const change = (next: Partial<FloorPlanLayout>) => setLayout((l) => ({ ...l, ...next }));
  const close = () => setDialog(null);

  const create = async (name: string, width: number, height: number) => {
    try {
      setLayout(await createFloorPlan(accountId, name, roomSide(width), roomSide(height)));
      setEditing(true);
      toast.success(t("floorPlan.wizardCreated"));
      close();
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const place = (id: string) => {
    if (layout.printers.some((p) => p.printer_id === id)) return toast.notify(t("floorPlan.printerAlreadyPlaced"), "info");
    change({ printers: [...layout.printers, { printer_id: id, label: byId.get(id)?.name ?? "", x: 1, y: 1, rotation: 0, width: 0.4, height: 0.4 }] });
    close();
  };
  const addElement = (type: string, label: string) => {
    const element: RoomElement = { id: uuidv4(), type: type as RoomElement["type"], x: 2, y: 2, width: 2, height: 0.2, rotation: 0, ...(label.trim() ? { label: label.trim() } : {}) };
    change({ roomElements: [...layout.roomElements, element] });
    close();
  };
  const addZone = (name: string, type: string) => {
    if (!name.trim()) return toast.error(t("floorPlan.zoneNameRequired"));
    change({ zones: [...layout.zones, { id: uuidv4(), name: name.trim(), type, color: ZONE_COLOURS[type] ?? ZONE_COLOURS.printing, x: 1, y: 1, width: 3, height: 2 }] });
    close();
  };
  const grid = (width: number, height: number) => {
    try {
      change({ gridWidth: roomSide(width), gridHeight: roomSide(height) });
      close();
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const save = async () => {
    try {
      const id = await saveFloorPlan(accountId, layout);
      change({ id });
      toast.success(t("common.saved"));
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };

  return (
    <section className="fleet-page" data-testid="floor-plan-tab">
      {canEdit && (
        <div className="fleet-toolbar">
          <button type="button" className={editing ? "btn btn-primary" : "btn"} aria-pressed={editing} onClick={() => setEditing((e) => !e)}>{t(editing ? "floorPlan.viewMode" : "floorPlan.editMode")}</button>
          {editing && (
            <>
              <button type="button" className="btn" onClick={() => setDialog("printer")}>{t("floorPlan.addPrinter")}</button>
              <button type="button" className="btn" onClick={() => setDialog("element")}>{t("floorPlan.addElement")}</button>
              <button type="button" className="btn" onClick={() => setDialog("zone")}>{t("floorPlan.addZone")}</button>
              <button type="button" className="btn" onClick={() => setDialog("grid")}>{t("floorPlan.gridSettings")}</button>
              <button type="button" className="btn btn-primary" onClick={() => void save()}>{t("common.save")}</button>
            </>
          )}
        </div>
      )}
      <FloorPlanCanvas layout={layout} states={byId} editing={editing} onMove={(id, x, y) => change({ printers: layout.printers.map((p) => (p.printer_id === id ? { ...p, x, y } : p)) })} />
      {editing && (layout.printers.length > 0 || layout.zones.length > 0) && (
        <ul className="fleet-list">
          {layout.printers.map((p) => (
            <li key={p.printer_id}><span translate="no">{p.label || byId.get(p.printer_id)?.name || p.printer_id}</span>
              <button type="button" className="fleet-icon-btn danger" onClick={() => change({ printers: layout.printers.filter((x) => x.printer_id !== p.printer_id) })}>{t("common.remove")}</button></li>
          ))}
          {layout.zones.map((z) => (
            <li key={z.id}><span translate="no">{z.name}</span>
              <button type="button" className="fleet-icon-btn danger" onClick={() => change({ zones: layout.zones.filter((x) => x.id !== z.id) })}>{t("common.remove")}</button></li>
          ))}
        </ul>
      )}
      {active && dialog && (
        <FloorPlanDialogs dialog={dialog} unplaced={unplaced} room={{ width: layout.gridWidth, height: layout.gridHeight }} onClose={close}
          onCreate={(n, w, h) => void create(n, w, h)} onPlacePrinter={place} onAddElement={addElement} onAddZone={addZone} onGrid={grid} />
      )}
    </section>
  );
}
