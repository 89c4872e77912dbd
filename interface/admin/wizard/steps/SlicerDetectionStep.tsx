import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { CheckCircle2, Loader2 } from "lucide-react";
import { invoke } from "../../../shell/host";
import { open } from "../../../shell/host/dialog";
import { loadSession } from "../../../shell/auth/session";
import { logWizardEvent } from "../../firstRun";
import { importSlicerProfiles, type ImportResult } from "../profileImport";
import { slicerProfileSource } from "../slicerProfileSource";
import { WIZARD_SLICERS, coreFinds, fallbackSearch, knownFolders, manualPathProblem, type FoundSlicer } from "../slicerSearch";
import type { StepProps } from "../wizardTypes";
import { Field, StepFrame } from "./StepFrame";

interface RowState {
  status: "pending" | "scanning" | "found" | "not_found";
  path?: string;
  importResult?: ImportResult;
  error?: string;
  /** The text key of a note on the row. */
  info?: string;
  importing?: boolean;
}

/** What the status line says: a text key of the step and how far the bar is. */
type Progress = { key: string; percent: number };
type Problem = { key: string; values?: Record<string, string> };

async function searchSlicers(progress: (key: string, percent: number) => void): Promise<FoundSlicer[]> {
  progress("wizard.slicers.searching", 10);
  const home = await invoke<string>("path|resolve_directory", { directory: "Home" }).catch(() => null);
  const env = await invoke<Record<string, string>>("get_env_vars", { names: ["PROGRAMFILES", "PROGRAMFILES(X86)", "LOCALAPPDATA", "APPDATA"] }).catch(
    () => ({}),
  );
  const folders = knownFolders(home, env ?? {});
  let found: FoundSlicer[] = [];
  try {
    found = coreFinds(await invoke<Array<{ name?: unknown; exe_path?: unknown }>>("find_slicer_installations"), folders);
  } catch (error) {
    console.warn("[Wizard] slicer search failed:", error);
  }
  if (found.length === 0) found = await fallbackSearch(folders, (path) => invoke<boolean>("check_path_exists", { path }));
  progress("wizard.slicers.verifying", 70);
  return found;
}

export default function SlicerDetectionStep(props: StepProps) {
  const { t } = useTranslation();
  const [rows, setRows] = useState<Record<string, RowState>>(() => Object.fromEntries(WIZARD_SLICERS.map((s) => [s.name, { status: "pending" }])));
  const [line, setLine] = useState<Progress | null>(null);
  const [done, setDone] = useState(false);
  // The problem is kept as its text key and values, so that it follows a change of language.
  const [manual, setManual] = useState<{ open: boolean; slicer: string; path: string; problem: Problem | null }>({ open: false, slicer: "", path: "", problem: null });
  const patch = (name: string, change: Partial<RowState>) => setRows((r) => ({ ...r, [name]: { ...r[name], ...change } }));

  useEffect(() => {
    let live = true;
    setRows(Object.fromEntries(WIZARD_SLICERS.map((s) => [s.name, { status: "scanning" }])));
    void searchSlicers((key, percent) => live && setLine({ key, percent })).then((found) => {
      if (!live) return;
      setLine({ key: "wizard.slicers.finishing", percent: 90 });
      setRows(
        Object.fromEntries(
          WIZARD_SLICERS.map((s) => {
            const hit = found.find((f) => f.name === s.name);
            return [s.name, hit ? { status: "found", path: hit.path } : { status: "not_found" }];
          }),
        ),
      );
      setLine({ key: "wizard.slicers.done", percent: 100 });
      setDone(true);
    });
    return () => {
      live = false;
    };
  }, []);

  const runImport = async (name: string) => {
    const slicer = WIZARD_SLICERS.find((s) => s.name === name)!;
    patch(name, { importing: true, error: undefined, info: undefined });
    try {
      const result = await importSlicerProfiles(loadSession()?.id ?? null, slicer, slicerProfileSource);
      if (result.none) patch(name, { info: "wizard.slicers.noProfiles" });
      else {
        patch(name, { importResult: result, error: result.errors.length ? result.errors.join("; ") : undefined });
        if (result.imported > 0 || result.skipped === 0) await logWizardEvent("wizard.slicer_imported", { slicer: name, count: result.imported });
      }
    } catch (error) {
      patch(name, { error: String(error instanceof Error ? error.message : error) });
    } finally {
      patch(name, { importing: false });
    }
  };

  const missing = WIZARD_SLICERS.filter((s) => rows[s.name].status === "not_found");
  const browse = async () => {
    const slicer = manual.slicer || missing[0]?.name;
    const picked = await open({ title: t("wizard.slicers.dialogTitle", { slicer }), multiple: false, pick: "slicer" }).catch(() => null);
    if (picked) setManual((m) => ({ ...m, path: picked, slicer }));
  };
  const addManual = async () => {
    const slicer = WIZARD_SLICERS.find((s) => s.name === (manual.slicer || missing[0]?.name));
    if (!slicer) return;
    const path = manual.path.trim();
    if (!path) return setManual((m) => ({ ...m, problem: { key: "wizard.slicers.pathMissing" } }));
    const present = await invoke<boolean>("check_path_exists", { path }).catch(() => false);
    if (!present) return setManual((m) => ({ ...m, problem: { key: "wizard.slicers.fileMissing" } }));
    const problem = manualPathProblem(slicer, path);
    if (problem) return setManual((m) => ({ ...m, problem: { key: "wizard.slicers.notThatSlicer", values: { ...problem } } }));
    patch(slicer.name, { status: "found", path });
    setManual({ open: false, slicer: "", path: "", problem: null });
    await logWizardEvent("wizard.slicer_added_manually", { slicer: slicer.name, path });
  };

  const foundCount = WIZARD_SLICERS.filter((s) => rows[s.name].status === "found").length;
  return (
    <StepFrame {...props} title={t("wizard.steps.slicer_detection")} busy={!done} onNextClick={props.onNext}>
      <p className="muted" data-testid="slicer-progress">
        {line && t(line.key)}
      </p>
      <div className="wizard-progress" aria-hidden="true">
        <div style={{ width: `${line?.percent ?? 0}%` }} />
      </div>
      {done && (
        <p>
          {t("wizard.slicers.found")} <strong>{foundCount}</strong> {t("wizard.slicers.foundOf", { total: WIZARD_SLICERS.length })}
          {foundCount > 0 && ` ${t("wizard.slicers.importHint")}`}
        </p>
      )}
      <ul className="wizard-slicers">
        {WIZARD_SLICERS.map((s) => {
          const row = rows[s.name];
          return (
            <li key={s.name} className={row.status === "found" ? "wizard-slicer wizard-slicer--found" : "wizard-slicer"} data-testid={`slicer-${s.name}`}>
              {row.status === "pending" || row.status === "scanning" ? (
                <Loader2 size={16} className="spin" aria-hidden="true" />
              ) : row.status === "found" ? (
                <CheckCircle2 size={16} color="var(--success)" aria-hidden="true" />
              ) : null}
              <strong>{s.label}</strong>
              {row.status === "found" && <span className="wizard-path" title={row.path}>{row.path}</span>}
              {row.status === "not_found" && <span className="muted">{t("wizard.slicers.notFound")}</span>}
              {row.status === "found" &&
                (s.profileType ? (
                  <button type="button" className="btn" disabled={row.importing} onClick={() => void runImport(s.name)}>
                    {row.importing ? t("wizard.slicers.importing") : t("wizard.slicers.import")}
                  </button>
                ) : (
                  <span className="muted">{t("wizard.slicers.importUnavailable")}</span>
                ))}
              {row.importResult && (
                <span>
                  {t("wizard.slicers.imported", { count: row.importResult.imported })}
                  {row.importResult.skipped > 0 && ` ${t("wizard.slicers.duplicates", { count: row.importResult.skipped })}`}
                </span>
              )}
              {row.info && <span className="muted">{t(row.info)}</span>}
              {row.error && <span className="wizard-error">{row.error}</span>}
            </li>
          );
        })}
      </ul>
      {done && missing.length > 0 && !manual.open && (
        <button type="button" className="btn-link" onClick={() => setManual({ open: true, slicer: missing[0].name, path: "", problem: null })}>
          {t("wizard.slicers.manualOpen")}
        </button>
      )}
      {manual.open && (
        <div className="wizard-manual">
          <strong>{t("wizard.slicers.manualTitle")}</strong>
          <Field label={t("wizard.slicers.manualSlicer")}>
            <select name="manualSlicer" value={manual.slicer} onChange={(e) => { const value = e.target.value; setManual((m) => ({ ...m, slicer: value })); }}>
              {missing.map((s) => (
                <option key={s.name} value={s.name}>
                  {s.label}
                </option>
              ))}
            </select>
          </Field>
          <Field label={t("wizard.slicers.manualPath")}>
            <input name="manualPath" value={manual.path} placeholder={t("wizard.slicers.manualPathPlaceholder")} onChange={(e) => { const value = e.target.value; setManual((m) => ({ ...m, path: value })); }} />
          </Field>
          {manual.problem && <p className="wizard-error">⚠️ {t(manual.problem.key, manual.problem.values)}</p>}
          <div className="row">
            <button type="button" className="btn" onClick={() => void browse()}>
              {t("wizard.browse")}
            </button>
            <button type="button" className="btn btn-primary" onClick={() => void addManual()}>
              {t("wizard.slicers.add")}
            </button>
            <button type="button" className="btn" onClick={() => setManual({ open: false, slicer: "", path: "", problem: null })}>
              {t("common.cancel")}
            </button>
          </div>
        </div>
      )}
    </StepFrame>
  );
}
