// The account's 3D models: the library, saving with the price history and the
// automatic marketplace categories, deletion with the stored mesh, R&D hours,
// and the printers a model can be sent to the slicer for.
import { v4 as uuidv4 } from "uuid";
import { execute, query, queryPaginated, type PageResult, type TransactionStatement } from "../shell/data/db";
import { containsAny, searchNeedle } from "../shell/data/textSearch";
import { saveEditedRowWith, type ColumnLabel, type EditedRowSave } from "../shell/data/editedRow";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../shell/data/listOrder";
import { logAudit } from "../shell/audit/auditLog";
import { changedFields } from "../shell/components/changedFields";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { roundMoney } from "../shell/money";
import { matchesSearch, parseDecimal, textOrNull } from "../shell/input";
import { removeStoredStl } from "../production/stl";
import { autoCategorize, loadRules, saveAutoCategories } from "../marketplaces/autoCategorizer";
import type { SheetRow } from "../shell/spreadsheet/exportWorkbook";

export interface ModelRow {
  id: string;
  name: string;
  sku: string | null;
  category: string | null;
  description: string | null;
  default_price: number;
  notes: string | null;
  stl_path: string | null;
  stl_filename: string | null;
  photo_path: string | null;
  photo_prompt: string | null;
  updated_at: string;
  [column: string]: unknown;
}

export interface ModelForm {
  name: string;
  sku: string;
  category: string;
  default_price: string;
  description: string;
  notes: string;
  stl_path: string | null;
  stl_filename: string | null;
}

export const NEW_MODEL_FORM: ModelForm = { name: "", sku: "", category: "", default_price: "0", description: "", notes: "", stl_path: null, stl_filename: null };

export const modelFormOf = (m: ModelRow): ModelForm => ({
  name: m.name, sku: m.sku ?? "", category: m.category ?? "", default_price: String(m.default_price), description: m.description ?? "",
  notes: m.notes ?? "", stl_path: m.stl_path, stl_filename: m.stl_filename,
});

const MODEL_COLUMNS = "SELECT id, name, sku, category, description, default_price, notes, stl_path, stl_filename, photo_path, photo_prompt, updated_at FROM models";
/** The orders the list view's table offers; by name otherwise. */
export const MODEL_ORDER: ListOrder = {
  columns: { name: textColumn("name"), sku: textColumn("sku"), category: textColumn("category"), default_price: "default_price" },
  unsorted: "name COLLATE NOCASE, id",
};

/** Every model of the account by name (the spreadsheet). */
export function listModels(accountId: string): Promise<ModelRow[]> {
  return query<ModelRow>(`${MODEL_COLUMNS} WHERE user_id = ?${orderBy(MODEL_ORDER)}`, [accountId]);
}

/** One page of the account's models by name (or the table's column); the search keeps those whose name, SKU or category contains it, among all of them. */
export function listModelsPage(accountId: string, { page = 1, pageSize = 50, search = "", sort = null as ListSort | null } = {}): Promise<PageResult<ModelRow>> {
  const needle = searchNeedle(search);
  const found = needle ? containsAny(["name", "sku", "category"], needle) : null;
  const where = ` WHERE user_id = ?${found ? ` AND ${found.sql}` : ""}`;
  const params = [accountId, ...(found?.params ?? [])];
  return queryPaginated<ModelRow>(`${MODEL_COLUMNS}${where}${orderBy(MODEL_ORDER, sort)}`, params, page, pageSize, {
    sql: `SELECT COUNT(*) AS total FROM models${where}`, params,
  });
}


function checkedModelForm(form: ModelForm) {
  const name = form.name.trim();
  if (name === "") throw new Error("models.errors.nameRequired");
  const price = parseDecimal(form.default_price, "models.errors.priceInvalid");
  if (price < 0) throw new Error("models.errors.priceInvalid");
  return {
    name, sku: textOrNull(form.sku), category: textOrNull(form.category), description: textOrNull(form.description),
    default_price: roundMoney(price), notes: textOrNull(form.notes), stl_path: form.stl_path || null, stl_filename: form.stl_filename || null,
  };
}

const FIELDS = ["name", "sku", "category", "description", "default_price", "notes", "stl_path", "stl_filename"] as const;
const MODEL_LABELS: Record<string, ColumnLabel> = {
  name: "models.name", sku: "models.sku", category: "models.category", description: "models.description",
  default_price: "models.defaultPrice", notes: "common.notes", stl_filename: "models.stlFile",
};

/** Adds a model (null `editing`, with `newId` when its mesh was already stored under it) or stores the account's own. */
export async function saveModel(accountId: string, editing: ModelRow | null, form: ModelForm, options: { newId?: string; now?: Date; log?: (...a: unknown[]) => void } = {}): Promise<string> {
  const values = checkedModelForm(form);
  await requireModuleLevel(accountId, "models", "edit");
  const instant = (options.now ?? new Date()).toISOString();
  if (editing) {
    const statements: TransactionStatement[] = [];
    if (roundMoney(editing.default_price) !== values.default_price) {
      statements.push({
        sql: `INSERT INTO price_history (id, user_id, entity_type, entity_id, field_name, old_value, new_value)
              SELECT ?, ?, 'model', id, 'default_price', ?, ? FROM models WHERE id = ? AND user_id = ?`,
        params: [uuidv4(), accountId, editing.default_price, values.default_price, editing.id, accountId],
      });
    }
    // Only what the form changed is written, and only over what its dialog read.
    const save: EditedRowSave = {
      table: "models", id: editing.id, accountId, read: editing, next: values, stamp: "updated_at", now: new Date(instant),
      gone: "models.errors.gone", labels: MODEL_LABELS,
    };
    await saveEditedRowWith(save, {
      before: statements,
      check: (_statement, result) => {
        if (result.rowsAffected !== 1) throw new Error("models.errors.gone");
      },
    });
    const before = Object.fromEntries(FIELDS.map((f) => [f, editing[f] ?? null]));
    void logAudit({ userId: accountId, module: "models", recordId: editing.id, operation: "update", changedFields: changedFields(before, values) });
    return editing.id;
  }
  const id = options.newId ?? uuidv4();
  await execute(
    `INSERT INTO models (id, user_id, ${FIELDS.join(", ")}, created_at, updated_at) VALUES (?, ?, ${FIELDS.map(() => "?").join(", ")}, ?, ?)`,
    [id, accountId, ...FIELDS.map((f) => values[f]), instant, instant],
  );
  void logAudit({ userId: accountId, module: "models", recordId: id, operation: "create", changedFields: [] });
  try {
    const rules = await loadRules(accountId);
    if (rules.length > 0) await saveAutoCategories(accountId, id, autoCategorize(values.name, values.notes, rules));
  } catch (error) {
    (options.log ?? console.error)("[Models] auto-categorize failed:", error);
  }
  return id;
}

/** Deletes the account's model and its stored mesh. */
export async function deleteModel(accountId: string, model: Pick<ModelRow, "id" | "stl_path">): Promise<void> {
  await requireModuleLevel(accountId, "models", "edit");
  const result = await execute("DELETE FROM models WHERE id = ? AND user_id = ?", [model.id, accountId]);
  if (result.rowsAffected !== 1) throw new Error("models.errors.gone");
  if (model.stl_path) await removeStoredStl(model.stl_path);
  void logAudit({ userId: accountId, module: "models", recordId: model.id, operation: "delete", changedFields: [] });
}

export interface RdHoursRow {
  id: string;
  hours: number;
  description: string | null;
  work_date: string;
  [column: string]: unknown;
}

/** Logs R&D hours on the account's model; hours must be a number above 0. */
export async function logRdHours(accountId: string, modelId: string, entry: { hours: string; workDate: string; description: string }, now = new Date()): Promise<void> {
  const hours = parseDecimal(entry.hours, "ipBox.errors.hoursInvalid");
  if (!(hours > 0)) throw new Error("ipBox.errors.hoursInvalid");
  if (!/^\d{4}-\d{2}-\d{2}$/.test(entry.workDate)) throw new Error("ipBox.errors.dateInvalid");
  const result = await execute(
    `INSERT INTO ip_box_log (id, user_id, model_id, hours, description, work_date, created_at)
     SELECT ?, user_id, id, ?, ?, ?, ? FROM models WHERE id = ? AND user_id = ?`,
    [uuidv4(), hours, textOrNull(entry.description), entry.workDate, now.toISOString(), modelId, accountId],
  );
  if (result.rowsAffected !== 1) throw new Error("models.errors.gone");
}

export function listRdHours(accountId: string, modelId: string): Promise<RdHoursRow[]> {
  return query<RdHoursRow>(
    "SELECT id, hours, description, work_date FROM ip_box_log WHERE user_id = ? AND model_id = ? ORDER BY work_date DESC, rowid DESC LIMIT 10",
    [accountId, modelId],
  );
}

export function listPrinterChoices(accountId: string): Promise<{ id: string; name: string; [c: string]: unknown }[]> {
  return query("SELECT id, name FROM printers WHERE user_id = ? ORDER BY name COLLATE NOCASE", [accountId]);
}

export const MODEL_EXPORT_WIDTHS = [25, 14, 18, 14, 22, 30, 30];

export function modelSheetRows(rows: readonly ModelRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((m) => ({
    [t("models.name")]: m.name,
    [t("models.sku")]: m.sku ?? "",
    [t("models.category")]: m.category ?? "",
    [t("models.defaultPrice")]: m.default_price,
    [t("models.stlFile")]: m.stl_filename ?? "",
    [t("models.description")]: m.description ?? "",
    [t("common.notes")]: m.notes ?? "",
  }));
}

export interface ModelMapping {
  platform: string;
  categoryExternalId: string;
  categoryFullPath: string | null;
  autoAssigned: boolean;
}

/** Every marketplace category of the account's models in one read, keyed by model. */
/** The marketplace categories of the account's models, of those named (a page of them) when ids are given. */
export async function listModelMappings(accountId: string, modelIds?: readonly string[]): Promise<Map<string, ModelMapping[]>> {
  if (modelIds && modelIds.length === 0) return new Map();
  const only = modelIds ? ` AND model_id IN (${modelIds.map(() => "?").join(", ")})` : "";
  const rows = await query<{ model_id: string; platform: string; category_external_id: string; category_full_path: string | null; auto_assigned: number }>(
    `SELECT model_id, platform, category_external_id, category_full_path, auto_assigned FROM model_category_mappings
      WHERE user_id = ?${only} ORDER BY model_id, platform`,
    [accountId, ...(modelIds ?? [])],
  );
  const out = new Map<string, ModelMapping[]>();
  for (const r of rows) {
    const list = out.get(r.model_id) ?? [];
    list.push({ platform: r.platform, categoryExternalId: r.category_external_id, categoryFullPath: r.category_full_path, autoAssigned: Number(r.auto_assigned) === 1 });
    out.set(r.model_id, list);
  }
  return out;
}

export interface PlatformCategory {
  external_id: string;
  name: string;
  full_path: string;
  [column: string]: unknown;
}

/** A platform's cached category tree (shared by all accounts), by full path. */
export function listPlatformCategories(platform: string): Promise<PlatformCategory[]> {
  return query<PlatformCategory>("SELECT external_id, name, full_path FROM marketplace_categories WHERE platform = ? ORDER BY full_path", [platform]);
}

/** The first 100 categories whose name or path holds the text (the first 100 for none). */
export const matchingCategories = (all: readonly PlatformCategory[], text: string) =>
  all.filter((c) => matchesSearch([c.name, c.full_path], text)).slice(0, 100);
