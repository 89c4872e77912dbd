// Settings section for the marketplace category rules: the account's rules,
// loading the defaults, categorising every model, and downloading the
// category trees of the connected accounts.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../shell/auth";
import { useToast } from "../shell/notices";
import { listActiveAccounts, readAccountForSync, type SyncAccount } from "./categoryRules/categoryRulesQueries";
import type { CategoryRule } from "./categoryRules/ruleStore";
import "./categoryRules/categoryRules.css";

const loadEngine = () => import("./autoCategorizer");
const loadFetcher = () => import("./categoryFetcher");

const MARKERS: Record<string, string> = { allegro: "\u{1F7E0}", ebay: "\u{1F535}" };
const markerOf = (platform: string) => MARKERS[platform] ?? "\u{1F7E7}";
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export default function CategoryRulesSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const userId = user?.id ?? null;
  const [rules, setRules] = useState<CategoryRule[]>([]);
  const [accounts, setAccounts] = useState<SyncAccount[]>([]);
  const [seeding, setSeeding] = useState(false);
  const [bulkText, setBulkText] = useState<string | null>(null);
  const [syncing, setSyncing] = useState<{ platform: string; status: string } | null>(null);

  const reloadRules = useCallback(async () => {
    if (!userId) return;
    const { loadRules } = await loadEngine();
    setRules(await loadRules(userId));
  }, [userId]);

  useEffect(() => {
    if (!userId) return;
    // A failed load keeps what the lists showed before.
    reloadRules().catch(() => {});
    listActiveAccounts(userId).then(setAccounts, () => {});
  }, [userId, reloadRules]);

  if (!userId) return null;

  const seed = async () => {
    setSeeding(true);
    try {
      const { seedDefaultRules } = await loadEngine();
      const added = await seedDefaultRules(userId);
      toast.success(t("settings.categoryRules.seedSuccess", { count: added }));
      await reloadRules();
    } catch (error) {
      toast.error(messageOf(error));
    } finally {
      setSeeding(false);
    }
  };

  const categorizeAll = async () => {
    setBulkText(t("settings.categoryRules.starting"));
    try {
      const { bulkCategorize } = await loadEngine();
      const result = await bulkCategorize(userId, (current, total) =>
        setBulkText(t("settings.categoryRules.bulkProgress", { current, total })),
      );
      toast.success(t("settings.categoryRules.bulkComplete", { count: result.categorized, skipped: result.skipped }));
    } catch (error) {
      toast.error(messageOf(error));
    } finally {
      setBulkText(null);
    }
  };

  const remove = async (ruleId: string) => {
    try {
      const { deleteRule } = await loadEngine();
      await deleteRule(ruleId, userId);
      await reloadRules();
    } catch (error) {
      toast.error(messageOf(error));
    }
  };

  const sync = async (account: SyncAccount) => {
    const { platform } = account;
    setSyncing({ platform, status: t("settings.categoryRules.syncFetching") });
    try {
      const row = await readAccountForSync(account.id, userId);
      if (!row) {
        toast.error(t("settings.categoryRules.syncNoAccount"));
        return;
      }
      const { syncCategories } = await loadFetcher();
      const count = await syncCategories(platform, row, (progress) => {
        if (progress.phase === "fetching") setSyncing({ platform, status: t("settings.categoryRules.syncFetching") });
        else if (progress.phase === "saving") setSyncing({ platform, status: `${progress.saved} / ${progress.total}` });
      });
      toast.success(t("settings.categoryRules.syncSuccess", { platform, count }));
    } catch (error) {
      toast.error(`${platform}: ${messageOf(error)}`);
    } finally {
      setSyncing(null);
    }
  };

  return (
    <div className="settings-section-body category-rules">
      <div className="section-head">
        <h2 className="settings-section-title">{t("settings.categoryRules.title")}</h2>
        <div className="row">
          <button type="button" className="btn btn-sm" disabled={seeding} onClick={() => void seed()}>
            {seeding ? t("common.loading") : `\u{1F4E5} ${t("settings.categoryRules.seedDefaults")}`}
          </button>
          <button type="button" className="btn btn-sm btn-primary" disabled={bulkText !== null} onClick={() => void categorizeAll()}>
            {bulkText !== null ? `\u23F3 ${bulkText}` : `\u{1F504} ${t("settings.categoryRules.bulkCategorize")}`}
          </button>
        </div>
      </div>
      <p className="muted">{t("settings.categoryRules.description")}</p>
      {rules.length === 0 ? (
        <p className="muted category-rules-empty">{t("settings.categoryRules.empty")}</p>
      ) : (
        <div className="category-rules-table">
          <table>
            <thead>
              <tr>
                <th>{t("settings.categoryRules.col_platform")}</th>
                <th>{t("settings.categoryRules.col_keywords")}</th>
                <th>{t("settings.categoryRules.col_category")}</th>
                <th className="num">{t("settings.categoryRules.col_priority")}</th>
                <th className="num">{t("settings.categoryRules.col_usage")}</th>
                <th aria-label={t("settings.categoryRules.deleteTooltip")} />
              </tr>
            </thead>
            <tbody>
              {rules.map((rule) => (
                <tr key={rule.id} data-rule-id={rule.id}>
                  <td>{`${markerOf(rule.platform)} ${rule.platform}`}</td>
                  {/* The user's own keywords and the marketplace's category names: data, not interface texts. */}
                  <td className="cut" title={rule.keywords} translate="no">{rule.keywords}</td>
                  <td className="cut muted" translate="no">{rule.categoryFullPath || "—"}</td>
                  <td className="num">{rule.priority}</td>
                  <td className="num">{rule.matchCount}</td>
                  <td>
                    <button
                      type="button"
                      className="btn btn-sm category-rules-delete"
                      title={t("settings.categoryRules.deleteTooltip")}
                      aria-label={t("settings.categoryRules.deleteTooltip")}
                      onClick={() => void remove(rule.id)}
                    >
                      ✕
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {accounts.length > 0 && (
        <div className="category-rules-sync">
          <h3 className="section-title">{t("settings.categoryRules.syncTitle")}</h3>
          <div className="row">
            {accounts.map((account) => (
              <button key={account.id} type="button" className="btn btn-sm" disabled={syncing !== null} onClick={() => void sync(account)}>
                {syncing?.platform === account.platform
                  ? `\u23F3 ${syncing.status}`
                  : `\u{1F504} ${account.platform}${account.account_label ? ` (${account.account_label})` : ""}`}
              </button>
            ))}
          </div>
          <p className="muted">{t("settings.categoryRules.syncHint")}</p>
        </div>
      )}
    </div>
  );
}
