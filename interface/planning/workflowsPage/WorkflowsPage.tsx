// Workflow rules of the account (switch, edit, delete as disable) and the history of what they did.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Pencil, Plus, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDateTime } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { cutText } from "../batches/NestingPreview";
import {
  createWorkflowRule, listWorkflowExecutions, listWorkflowRules, setWorkflowRuleEnabled, updateWorkflowRule,
} from "../workflows/workflowRules";
import type { WorkflowExecution, WorkflowRule } from "../workflows/workflowTypes";
import { RuleBuilderDialog } from "./RuleBuilderDialog";
import { emptyRuleForm, formOfRule, ruleOfForm, type RuleForm } from "./ruleForm";
import "../../sales/salesPages.css";
import "../planningPages.css";

export default function WorkflowsPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const userId = user?.id ?? null;
  const canEdit = canAccess("workflows", "edit");
  const canDelete = canAccess("workflows", "delete");
  const [tab, setTab] = useState("rules");
  const [rules, setRules] = useState<WorkflowRule[]>([]);
  const [runs, setRuns] = useState<WorkflowExecution[]>([]);
  const [dialog, setDialog] = useState<{ rule: WorkflowRule | null } | null>(null);

  const loadRules = useCallback(() => {
    if (userId) listWorkflowRules(userId).then(setRules, (e) => console.error("[Workflows] load rules error:", e));
  }, [userId]);
  const loadRuns = useCallback(() => {
    if (userId) listWorkflowExecutions(userId).then(setRuns, (e) => console.error("[Workflows] load audit error:", e));
  }, [userId]);
  useEffect(() => {
    loadRules();
    loadRuns();
  }, [loadRules, loadRuns]);
  if (!userId) return null;
  if (!canAccess("workflows", "view")) return <p>{t("common.noPermission")}</p>;

  const text = (prefix: string, word: string) => t(`${prefix}${word}`, word);
  const toggle = async (rule: WorkflowRule, enabled: boolean) => {
    try {
      await setWorkflowRuleEnabled(userId, rule.id, enabled);
      loadRules();
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };
  const remove = async (rule: WorkflowRule) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    await toggle(rule, false);
    toast.success(t("common.success"));
  };
  const save = async (form: RuleForm) => {
    try {
      const rule = ruleOfForm(form);
      if (dialog?.rule) await updateWorkflowRule(userId, dialog.rule.id, rule);
      else await createWorkflowRule(userId, { ...rule, maxRetries: 3 });
      toast.success(t("common.success"));
      setDialog(null);
      loadRules();
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };
  const columns: Column<WorkflowExecution>[] = [
    { key: "executedAt", header: t("workflows.auditTimestamp"), render: (r) => formatDateTime(r.executedAt, i18n.language) },
    { key: "trigger", header: t("workflows.auditTrigger"), sortable: false, render: (r) => (typeof r.triggerEvent.type === "string" ? <span className="plan-pill">{text("ruleBuilder.trigger_", r.triggerEvent.type)}</span> : "—") },
    { key: "actionTaken", header: t("workflows.auditAction"), render: (r) => text("ruleBuilder.action_", r.actionTaken) },
    { key: "records", header: t("workflows.auditRecords"), className: "num", sortValue: (r) => r.affectedRecords.length, render: (r) => r.affectedRecords.length },
    { key: "status", header: t("common.status"), render: (r) => <span className={`plan-pill ${r.status}`} title={r.errorMessage}>{t(r.status === "success" ? "workflows.statusSuccess" : "workflows.statusFailed")}</span> },
    { key: "error", header: t("workflows.errorDetails"), sortable: false, render: (r) => (r.status === "failed" && r.errorMessage ? <span title={r.errorMessage} translate="no">{cutText(r.errorMessage, 81)}</span> : "—") },
  ];
  return (
    <div className="plan-page">
      <PageHeader title={t("workflows.title")} subtitle={t("workflows.subtitle")}
        actions={canEdit && <button type="button" className="btn btn-primary" onClick={() => setDialog({ rule: null })}><Plus size={14} aria-hidden="true" /> {t("ruleBuilder.newRule")}</button>} />
      <Tabs tabs={[{ id: "rules", label: t("workflows.rulesTab") }, { id: "audit", label: t("workflows.auditTab") }]} activeTab={tab}
        onTabChange={(id) => { setTab(id); if (id === "audit") loadRuns(); }} keepMounted={false}>
        <div className="plan-page">
          {rules.length === 0 && <p className="plan-muted">{t("workflows.noRules")}</p>}
          {rules.map((r) => (
            <article key={r.id} className="plan-card" style={{ opacity: r.enabled ? 1 : 0.6 }} data-rule-id={r.id}>
              <div className="plan-row">
                {canEdit && <input type="checkbox" role="switch" aria-label={t("ruleBuilder.enabled")} checked={r.enabled} onChange={(e) => toggle(r, e.target.checked)} />}
                <strong translate="no">{r.name || t("ruleBuilder.untitled")}</strong>
                <span className="plan-muted">
                  {t("ruleBuilder.when")}: {text("ruleBuilder.trigger_", r.trigger.type)} → {t("ruleBuilder.then")}: {r.actions.map((a) => text("ruleBuilder.action_", a.type)).join(", ")}
                </span>
                <span className="row-actions">
                  {canEdit && <button type="button" className="icon-btn" aria-label={t("ruleBuilder.editRule")} onClick={() => setDialog({ rule: r })}><Pencil size={14} aria-hidden="true" /></button>}
                  {canDelete && <button type="button" className="icon-btn danger" aria-label={t("common.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>}
                </span>
              </div>
            </article>
          ))}
        </div>
        <DataTable columns={columns} rows={runs} rowKey={(r) => r.id} pageSize={25} empty={t("workflows.noAuditEntries")} />
      </Tabs>
      {dialog && <RuleBuilderDialog initial={dialog.rule ? formOfRule(dialog.rule) : emptyRuleForm()} editing={!!dialog.rule} onClose={() => setDialog(null)} onSave={save} />}
    </div>
  );
}
