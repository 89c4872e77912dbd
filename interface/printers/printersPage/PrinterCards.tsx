// The fleet as cards: a picture (or the brand's colour and initial), the
// availability pill, where the printer is reached from, and its actions.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { Pencil, Scissors, Trash2 } from "lucide-react";
import { formatNumber } from "../../shell/format";
import { brandColor, type PrinterSource } from "../register/printerRules";
import type { PrinterRow } from "../register/printersQueries";
import { shownPrinterState, useLiveStatuses } from "../status/useLiveStatuses";

export function SourcePill({ source }: { source: PrinterSource }) {
  const { t } = useTranslation();
  if (source.kind === "manual") return <span className="fleet-pill">{t("printers.source.manual")}</span>;
  if (source.kind === "lan") return <span className="fleet-pill info">{t("printers.source.lan")}</span>;
  return <span className="fleet-pill info">{t("printers.source.cloud", { platform: source.platform })}</span>;
}

function Picture({ printer, source }: { printer: PrinterRow; source: string | null }) {
  const [broken, setBroken] = useState(false);
  const colour = brandColor(printer.brand);
  if (source && !broken) {
    return (
      <span className="fleet-card-picture">
        <img src={source} alt="" onError={() => setBroken(true)} />
      </span>
    );
  }
  const letter = (printer.brand || printer.name || "?").charAt(0).toUpperCase();
  return (
    <span className="fleet-card-picture" style={{ background: `linear-gradient(135deg, ${colour}, ${colour}55)` }}>
      <span aria-hidden="true" style={{ color: "#ffffff" }}>{letter}</span>
    </span>
  );
}

export interface PrinterCardsProps {
  printers: PrinterRow[];
  sources: Map<string, PrinterSource>;
  pictures: Map<string, string>;
  canEdit: boolean;
  onOpen(printer: PrinterRow): void;
  onEdit(printer: PrinterRow): void;
  onDelete(printer: PrinterRow): void;
}

export function PrinterCards({ printers, sources, pictures, canEdit, onOpen, onEdit, onDelete }: PrinterCardsProps) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const live = useLiveStatuses();
  return (
    <div className="fleet-grid">
      {printers.map((p) => {
        const shown = shownPrinterState(p.status, live.get(p.id));
        const source = sources.get(p.id) ?? { kind: "manual" as const };
        return (
          <div key={p.id} className="fleet-card" data-testid={`printer-card-${p.id}`}>
            <button type="button" className="fleet-card-open" aria-label={p.name} onClick={() => onOpen(p)}>
              <Picture printer={p} source={pictures.get(p.id) ?? null} />
              <span className="fleet-card-body">
                <span className="fleet-card-name" translate="no">{p.name}</span>
                <span className="fleet-card-meta" translate="no">{[p.brand, p.model].filter(Boolean).join(" ") || "—"}</span>
                <span className="fleet-card-meta">
                  {`⌀ ${formatNumber(p.nozzle_diameter_mm, 1, i18n.language)}mm · ${formatNumber(p.total_print_hours, 0, i18n.language)}h`}
                </span>
              </span>
            </button>
            <span className="fleet-corner right fleet-pill">
              <span className="fleet-dot" style={{ background: shown.dot }} aria-hidden="true" />
              {t(shown.textKey)}
            </span>
            {source.kind !== "manual" && (
              <span className="fleet-corner left">
                <SourcePill source={source} />
              </span>
            )}
            <div className="fleet-card-actions">
              {canEdit && (
                <button type="button" className="fleet-icon-btn" aria-label={t("printers.edit")} title={t("printers.edit")} onClick={() => onEdit(p)}>
                  <Pencil size={14} aria-hidden="true" />
                </button>
              )}
              <button type="button" className="fleet-icon-btn" aria-label={t("printers.openSlicer")} title={t("printers.openSlicer")} onClick={() => navigate(`/slicer/${p.id}`)}>
                <Scissors size={14} aria-hidden="true" />
              </button>
              {canEdit && (
                <button type="button" className="fleet-icon-btn danger" aria-label={t("common.delete")} title={t("common.delete")} onClick={() => onDelete(p)}>
                  <Trash2 size={14} aria-hidden="true" />
                </button>
              )}
            </div>
          </div>
        );
      })}
    </div>
  );
}
