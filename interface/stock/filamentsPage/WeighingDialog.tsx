// Weighs a spool: the weight before and after, the grams used, and the last weighings.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatDateTime, formatNumber } from "../../shell/format";
import { parseDecimal } from "../../shell/input";
import { consumedGrams, weighingHistory, type WeighingHistoryRow } from "../filamentRules";
import { recentMeasurements, recordWeighing, type FilamentListRow } from "../filaments";
import { useDialogSave } from "../useDialogSave";
import { FillBar } from "./FillBar";

export interface WeighingDialogProps {
  accountId: string;
  filament: FilamentListRow | null;
  onClose(): void;
  onDone(): void;
}

const parsed = (text: string) => {
  try {
    return parseDecimal(text, "filamentWeight.errors.invalid");
  } catch {
    return Number.NaN;
  }
};

export function WeighingDialog({ accountId, filament, onClose, onDone }: WeighingDialogProps) {
  const { t, i18n } = useTranslation();
  const [before, setBefore] = useState("");
  const [after, setAfter] = useState("");
  const [history, setHistory] = useState<WeighingHistoryRow[]>([]);
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (!filament) return;
    await recordWeighing(accountId, filament, parsed(before), parsed(after));
    return "filamentWeight.measured";
  }, onDone);
  useEffect(() => {
    setBefore(filament ? String(filament.weight_current_g) : "");
    setAfter("");
    setError(null);
    setHistory([]);
    if (filament) recentMeasurements(accountId, filament.id).then((rows) => setHistory(weighingHistory(rows).slice(0, 5)), () => setHistory([]));
  }, [filament, accountId]); // eslint-disable-line react-hooks/exhaustive-deps

  const b = parsed(before);
  const a = parsed(after);
  const consumed = Number.isFinite(a) && Number.isFinite(b) ? consumedGrams(b, a) : 0;
  return (
    <Modal open={!!filament} title={t("filamentWeight.title")} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("filamentWeight.save")} />}>
      {filament && (
        <div className="stock-form">
          <p className="stock-dialog-lead stock-wide">
            <span translate="no">{filament.name}</span> — {formatNumber(filament.weight_current_g, 0, i18n.language)} g / {formatNumber(filament.weight_initial_g, 0, i18n.language)} g
          </p>
          <div className="stock-wide"><FillBar current={filament.weight_current_g} initial={filament.weight_initial_g} label={t("filaments.weight")} /></div>
          <label className="stock-field">{t("filamentWeight.weightBefore")}
            <input name="weight_before" inputMode="decimal" value={before} onChange={(e) => setBefore(e.target.value)} />
          </label>
          <label className="stock-field">{t("filamentWeight.weightAfter")}
            <input name="weight_after" inputMode="decimal" autoFocus value={after} onChange={(e) => setAfter(e.target.value)} />
          </label>
          <p className="stock-wide stock-figure">{t("filamentWeight.weightConsumed")}: <strong data-testid="weight-consumed">{formatNumber(consumed, 1, i18n.language)} g</strong></p>
          {error && <p className="field-error stock-wide" role="alert">{error}</p>}
          <section className="stock-wide" aria-label={t("filamentWeight.history")}>
            <h3 className="stock-subtitle">{t("filamentWeight.history")}</h3>
            {history.length === 0 ? <p className="muted">—</p> : (
              <ul className="stock-history">
                {history.map((h) => (
                  <li key={h.id}>
                    <span>{formatDateTime(h.measuredAt, i18n.language)}</span>
                    <span className="num">{formatNumber(h.before, 0, i18n.language)} → {formatNumber(h.after, 0, i18n.language)} g</span>
                    <span className="num">−{formatNumber(h.consumed, 1, i18n.language)} g</span>
                    <span translate="no">{h.batch ?? "—"}</span>
                  </li>
                ))}
              </ul>
            )}
          </section>
        </div>
      )}
    </Modal>
  );
}
