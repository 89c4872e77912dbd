// The job's timelapse recordings, with the player for one of them.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Play, Trash2 } from "lucide-react";
import { formatBytes, formatDateTime } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { deleteRecording, frameList, listRecordings, type TimelapseRecording } from "../timelapse";
import { TimelapsePlayer } from "./TimelapsePlayer";

const PILL: Record<string, string> = { completed: "prod-pill-finished", failed: "prod-pill-cancelled", recording: "prod-pill-inprogress" };

export function TimelapseSection({ accountId, jobId }: { accountId: string; jobId: string }) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [rows, setRows] = useState<TimelapseRecording[]>([]);
  const [playing, setPlaying] = useState<TimelapseRecording | null>(null);
  const load = useCallback(() => listRecordings(accountId, jobId).then(setRows, (e) => toast.error(errorText(e, t))), [accountId, jobId]); // eslint-disable-line react-hooks/exhaustive-deps -- the notice texts do not reload the list
  useEffect(() => {
    void load();
  }, [load]);

  const play = (r: TimelapseRecording) => {
    if (r.frame_count <= 0) toast.error(t("printJobs.timelapse.empty"));
    else setPlaying(r);
  };
  const remove = async (r: TimelapseRecording) => {
    try {
      await deleteRecording(accountId, r.id);
      toast.success(t("common.deleted"));
      setPlaying(null);
      await load();
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };
  return (
    <section className="prod-card" aria-label={t("printJobs.timelapse.title")}>
      <h2>{t("printJobs.timelapse.title")}</h2>
      {rows.length === 0 ? (
        <p className="prod-note">{t("printJobs.timelapse.noRecordings")} <a href="#/settings">{t("printJobs.timelapse.configureHint")}</a></p>
      ) : (
        <table className="data-table">
          <thead><tr><th>{t("printJobs.timelapse.frames")}</th><th>{t("printJobs.timelapse.size")}</th><th>{t("printJobs.timelapse.start")}</th><th>{t("common.status")}</th><th>{t("common.actions")}</th></tr></thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} data-testid="timelapse-row">
                <td>{r.frame_count}</td>
                <td>{formatBytes(r.total_size_bytes)}</td>
                <td>{formatDateTime(r.started_at, i18n.language)}</td>
                <td><span className={`prod-pill ${PILL[r.status] ?? ""}`}>{t(`printJobs.timelapse.status_${r.status}`, { defaultValue: r.status })}</span></td>
                <td className="prod-actions">
                  {r.status === "completed" && r.frame_count > 0 && (
                    <button type="button" className="prod-icon-btn" aria-label={t("printJobs.timelapse.view")} title={t("printJobs.timelapse.view")} onClick={() => play(r)}><Play size={14} aria-hidden="true" /></button>
                  )}
                  {r.status !== "deleted" && (
                    <button type="button" className="prod-icon-btn danger" aria-label={t("printJobs.timelapse.delete")} title={t("printJobs.timelapse.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {playing && <TimelapsePlayer frames={frameList(playing)} recording={playing} onClose={() => setPlaying(null)} />}
    </section>
  );
}
