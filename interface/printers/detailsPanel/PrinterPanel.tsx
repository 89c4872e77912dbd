// The side panel of one printer: statistics and connections, both kept mounted.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { SidePanel } from "../../shell/components/SidePanel";
import { Tabs } from "../../shell/components/Tabs";
import type { PrinterRow } from "../register/printersQueries";
import { ConnectionsTab } from "./ConnectionsTab";
import { StatisticsTab } from "./StatisticsTab";

const FLEET_ACCENT = "var(--info)";

export interface PrinterPanelProps {
  printer: PrinterRow | null;
  accountId: string;
  onClose(): void;
  onFleetChanged(): void;
}

export function PrinterPanel({ printer, accountId, onClose, onFleetChanged }: PrinterPanelProps) {
  const { t } = useTranslation();
  const [tab, setTab] = useState("stats");
  if (!printer) return null;
  return (
    <SidePanel isOpen title={printer.name || t("printers.details")} accent={FLEET_ACCENT} width="45%" onClose={onClose}>
      <Tabs
        tabs={[{ id: "stats", label: t("printers.tabStats") }, { id: "connections", label: t("printers.tabConnections") }]}
        activeTab={tab}
        onTabChange={setTab}
        syncUrl={false}
        keepMounted
        accent={FLEET_ACCENT}
      >
        <StatisticsTab accountId={accountId} printerId={printer.id} />
        <ConnectionsTab accountId={accountId} printerId={printer.id} onFleetChanged={onFleetChanged} />
      </Tabs>
    </SidePanel>
  );
}
