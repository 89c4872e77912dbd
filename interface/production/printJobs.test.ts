// Print jobs against a real database through the headless host: stamps and
// their side effects once, failing documents that keep the job, stock and
// post-production that change things once, refusals that store nothing.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { execute, query } from "../shell/data/db";
import { auditSettled } from "../shell/audit";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../shell/testing/testDb";
import { sortRows } from "../shell/table/sortRows";
import { SHORT_SEARCH_ROWS } from "../shell/data/textSearch";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { SORTED_TEXTS, createdAt, expectPagesAsOrderBy } from "../shell/testing/headerSortCases";
import { calculateJobCost } from "./costModel";
import { emptyPrintJobForm, jobCostInput, parseJobNumbers, readQcRecord, type PrintJobForm } from "./printJobRules";
import { JOB_ORDER, defaultSideEffects, getPrintJob, loadJobReferences, loadPrintJobs, recordQualityCheck, savePrintJob, type SideEffects } from "./printJobs";
import { FILAMENT_RETURNED_NOTE, bulkAssignPrinter, bulkDeleteJobs, deleteJob, moveJobToStock, reprintJob, sendJobToPostproduction } from "./printJobActions";

let n = 0;
const fresh = (p: string) => `${p}-${++n}`;

describe.skipIf(!hostAvailable())(`print jobs in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let me: string;
  let other: string;
  const ids = { model: "", printer: "", filament: "", otherModel: "" };
  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("jobs-me");
    other = await insertUser("jobs-other");
    await execute("INSERT INTO settings (user_id) VALUES (?)", [me]);
    ids.model = fresh("model");
    await insertRow("models", { id: ids.model, user_id: me, name: "Wazon" });
    ids.otherModel = fresh("model");
    await insertRow("models", { id: ids.otherModel, user_id: other, name: "Cudzy" });
    ids.printer = fresh("printer");
    await insertRow("printers", { id: ids.printer, user_id: me, name: "MK4", power_w: 200, status: "printing", total_print_hours: 10 });
    ids.filament = fresh("filament");
    await insertRow("filaments", { id: ids.filament, user_id: me, name: "PLA czarny", purchase_price: 80, weight_initial_g: 1000, weight_current_g: 1000 });
  }, 60_000);
  afterAll(async () => host?.stop());

  const refs = () => loadJobReferences(me);
  const form = (over: Partial<PrintJobForm> = {}): PrintJobForm => ({
    ...emptyPrintJobForm(null), model_id: ids.model, printer_id: ids.printer, filament_id: ids.filament,
    quantity: 2, filament_used_g: "50", duration_minutes: "90", ...over,
  });
  const documents = (type: string) => countRows("documents", "user_id = ? AND doc_type = ?", [me, type]);

  it("stores the costs of the cost model, and 'printing' set again, backwards or forwards, issues one RW", async () => {
    const r = await refs();
    const rwBefore = await documents("RW");
    const id = await savePrintJob(me, null, form({ status: "printing" }), r);
    const job = (await getPrintJob(me, id))!;
    const expected = calculateJobCost(jobCostInput(parseJobNumbers(form()).values, r.filaments[0], r.printers[0], r.settings!), r.settings!);
    expect([job.total_cost, job.unit_cost, job.min_price, job.catalog_price]).toEqual([expected.total_cost, expected.unit_cost, expected.min_unit_price, expected.catalog_unit_price]);
    expect(job.started_at).not.toBeNull();
    expect(await documents("RW")).toBe(rwBefore + 1);
    const [rw] = await query<{ issue_date: string }>("SELECT issue_date FROM documents WHERE user_id = ? AND doc_type = 'RW' ORDER BY created_at DESC LIMIT 1", [me]);
    const today = new Date();
    expect(rw.issue_date).toBe(`${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`);

    await savePrintJob(me, id, form({ status: "printing" }), r);
    await savePrintJob(me, id, form({ status: "queued" }), r);
    await savePrintJob(me, id, form({ status: "printing" }), r);
    expect(await documents("RW")).toBe(rwBefore + 1);
    expect((await getPrintJob(me, id))!.started_at).toBe(job.started_at);
  });

  it("a job saved new as finished on a printer with 90 minutes adds 1.5 hours once and frees it", async () => {
    const hours = async () => (await query<{ total_print_hours: number; status: string }>("SELECT total_print_hours, status FROM printers WHERE id = ?", [ids.printer]))[0];
    await execute("UPDATE printers SET status = 'printing' WHERE id = ?", [ids.printer]);
    const before = (await hours()).total_print_hours;
    const id = await savePrintJob(me, null, form({ status: "finished", filament_id: "" }), await refs());
    expect(await hours()).toEqual({ total_print_hours: before + 1.5, status: "free" });
    await savePrintJob(me, id, form({ status: "queued", filament_id: "" }), await refs());
    await savePrintJob(me, id, form({ status: "finished", filament_id: "" }), await refs());
    expect((await hours()).total_print_hours).toBe(before + 1.5);
  });

  it("a failing document keeps the job and writes the console line", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const failing: SideEffects = { ...defaultSideEffects, createDocument: async () => { throw new Error("numbering broke"); } };
    const id = await savePrintJob(me, null, form({ status: "printing" }), await refs(), failing);
    const logged = errors.mock.calls.map((c) => c[0]);
    errors.mockRestore();
    expect(logged).toContain("RW generation failed:");
    expect((await getPrintJob(me, id))?.status).toBe("printing");
  });

  it("only a new job takes the grams from the filament, with a consumption movement", async () => {
    const weight = async () => (await query<{ w: number }>("SELECT weight_current_g AS w FROM filaments WHERE id = ?", [ids.filament]))[0].w;
    const before = await weight();
    const id = await savePrintJob(me, null, form({ filament_used_g: "120" }), await refs());
    expect(await weight()).toBe(before - 120);
    expect(await countRows("movement_ledger", "print_job_ref = ? AND movement_type = 'consumption' AND quantity = 120", [id])).toBe(1);
    await savePrintJob(me, id, form({ filament_used_g: "300" }), await refs());
    expect(await weight()).toBe(before - 120);
  });

  it.each<[string, Partial<PrintJobForm>, RegExp]>([
    ["a text quantity", { quantity: "dwa" }, /quantity/],
    ["a text cost", { extra_cost: "12zł" }, /extra_cost/],
    ["another account's model", { model_id: "other" }, /Unknown model/],
    ["an unknown status", { status: "flying" }, /Unknown status/],
    ["a job of nothing", { model_id: "", printer_id: "", filament_id: "", filament_used_g: "", duration_minutes: "" }, /modelRequired/],
  ])("%s is refused and nothing is stored", async (_, over, reason) => {
    const change = over.model_id === "other" ? { model_id: ids.otherModel } : over;
    const before = await countRows("print_jobs", "user_id = ?", [me]);
    await expect(savePrintJob(me, null, form(change), await refs())).rejects.toThrow(reason);
    expect(await countRows("print_jobs", "user_id = ?", [me])).toBe(before);
  });

  it("a job that came in without a model can still be edited", async () => {
    const id = fresh("webhook-job");
    await insertRow("print_jobs", { id, user_id: me, quantity: 1, status: "queued" });
    await savePrintJob(me, id, form({ model_id: "", filament_id: "", status: "printing" }), await refs());
    expect((await getPrintJob(me, id))!.status).toBe("printing");
  });

  describe("deleting a job gives back the filament only when it has not printed", () => {
    const weight = async (filament: string) => (await query<{ w: number }>("SELECT weight_current_g AS w FROM filaments WHERE id = ?", [filament]))[0].w;
    const returned = (jobId: string) => query<{ quantity: number; notes: string; document_ref: string }>(
      "SELECT quantity, notes, document_ref FROM movement_ledger WHERE print_job_ref = ? AND movement_type = 'correction'", [jobId]);
    it.each<[string, (id: string) => Promise<string>, (id: string) => Promise<unknown>, boolean]>([
      ["a queued job", async (id) => id, (id) => deleteJob(me, id), true],
      ["a queued job deleted in bulk", async (id) => id, (id) => bulkDeleteJobs(me, [id]), true],
      ["a job that started printing", async (id) => {
        await savePrintJob(me, id, form({ filament_used_g: "10", status: "printing" }), await refs());
        return id;
      }, (id) => deleteJob(me, id), false],
      ["a finished job", async (id) => {
        await execute("UPDATE print_jobs SET status = 'finished', started_at = ?, finished_at = ? WHERE id = ?", ["2026-01-01T00:00:00Z", "2026-01-01T01:00:00Z", id]);
        return id;
      }, (id) => deleteJob(me, id), false],
    ])("%s", async (_, prepare, remove, gives) => {
      const spool = fresh("filament");
      await insertRow("filaments", { id: spool, user_id: me, name: "PETG biały", purchase_price: 80, weight_initial_g: 1000, weight_current_g: 993.98 });
      const job = await prepare(await savePrintJob(me, null, form({ filament_id: spool, filament_used_g: "10" }), await refs()));
      expect(await weight(spool)).toBeCloseTo(983.98, 6);
      const [taken] = await query<{ id: string }>("SELECT id FROM movement_ledger WHERE print_job_ref = ? AND movement_type = 'consumption'", [job]);
      await remove(job);
      expect(await getPrintJob(me, job)).toBeNull();
      expect(await weight(spool)).toBeCloseTo(gives ? 993.98 : 983.98, 6);
      expect(await returned(job)).toEqual(gives ? [{ quantity: 10, notes: FILAMENT_RETURNED_NOTE, document_ref: taken.id }] : []);
    });

    it("a reprint's copy took nothing from the spool: its consumption is undone in the ledger only", async () => {
      const first = await savePrintJob(me, null, form({ filament_used_g: "10", status: "finished" }), await refs());
      const spoolBefore = await weight(ids.filament);
      const copy = await reprintJob(me, first);
      await deleteJob(me, copy);
      expect(await weight(ids.filament)).toBe(spoolBefore);
      expect(await returned(copy)).toHaveLength(1);
    });
  });

  it("without a settings row saving is refused with a reason", async () => {
    await expect(savePrintJob(other, null, form({ model_id: ids.otherModel, printer_id: "", filament_id: "" }), await loadJobReferences(other))).rejects.toThrow(/noSettings/);
  });

  it("a passed check stores the record and one PW; a failed one no PW", async () => {
    const pwBefore = await documents("PW");
    const id = await savePrintJob(me, null, form({ status: "finished", notes: "klient: ] pilne", filament_id: "" }), await refs());
    await recordQualityCheck(me, id, { visual: "pass", dimensional: "pass", surface: 5, defects: "rysa ] na boku", notes: "" }, true, "Ala");
    const job = (await getPrintJob(me, id))!;
    expect(readQcRecord(job.notes)).toMatchObject({ passed: true, defects: "rysa ] na boku", inspector: "Ala" });
    expect(job.notes!.endsWith("] klient: ] pilne")).toBe(true);
    expect(await documents("PW")).toBe(pwBefore + 1);
    await recordQualityCheck(me, id, { visual: "fail", dimensional: "pass", surface: 2, defects: "", notes: "" }, false, "Ala");
    expect(await documents("PW")).toBe(pwBefore + 1);
    await expect(recordQualityCheck(me, id, { visual: "pass", dimensional: "pass", surface: 9, defects: "", notes: "" }, true, "Ala")).rejects.toThrow(/1 to 5/);
  });

  it("moving 4 at 10 into a stock of 6 at 5 gives 10 at 7, once, however often it is asked", async () => {
    const model = fresh("model");
    await insertRow("models", { id: model, user_id: me, name: "Doniczka" });
    await insertRow("stock", { id: fresh("stock"), user_id: me, model_id: model, quantity: 6, unit_cost: 5 });
    const id = await savePrintJob(me, null, form({ model_id: model, quantity: 4, filament_id: "", status: "finished" }), await refs());
    await execute("UPDATE print_jobs SET unit_cost = 10 WHERE id = ?", [id]);
    const results = await Promise.allSettled([moveJobToStock(me, id, " A1-03 "), moveJobToStock(me, id, "A1-03")]);
    expect(results.map((r) => r.status).sort()).toEqual(["fulfilled", "rejected"]);
    const [stock] = await query("SELECT quantity, unit_cost, shelf_location FROM stock WHERE model_id = ?", [model]);
    expect(stock).toEqual({ quantity: 10, unit_cost: 7, shelf_location: "A1-03" });
    expect(await countRows("movement_ledger", "print_job_ref = ? AND movement_type = 'production_output'", [id])).toBe(1);
    expect((await getPrintJob(me, id))!.status).toBe("archived");
    await expect(moveJobToStock(me, id, "")).rejects.toThrow(/changedMeanwhile/);
  });

  it.each<[string, { quantity: number; shelf: string | null }, string | null]>([
    ["pieces on another shelf keep it", { quantity: 86, shelf: "A-01-04" }, "A-01-04"],
    ["a row without a shelf takes the typed one", { quantity: 86, shelf: null }, "A1-03"],
    ["an empty row takes the typed one", { quantity: 0, shelf: "A-01-04" }, "A1-03"],
  ])("moving to stock with a new shelf: %s", async (_, existing, shelf) => {
    const model = fresh("model");
    await insertRow("models", { id: model, user_id: me, name: "Klips" });
    await insertRow("stock", { id: fresh("stock"), user_id: me, model_id: model, quantity: existing.quantity, unit_cost: 1, shelf_location: existing.shelf });
    const id = await savePrintJob(me, null, form({ model_id: model, quantity: 4, filament_id: "", status: "finished" }), await refs());
    await moveJobToStock(me, id, "A1-03");
    expect(await query("SELECT quantity, shelf_location FROM stock WHERE model_id = ?", [model])).toEqual([{ quantity: existing.quantity + 4, shelf_location: shelf }]);
    expect(await query("SELECT notes FROM movement_ledger WHERE print_job_ref = ? AND movement_type = 'production_output'", [id])).toEqual([{ notes: "Print job moved to stock [A1-03]" }]);
  });

  it("post-production takes the default steps and archives the job once", async () => {
    const id = await savePrintJob(me, null, form({ filament_id: "", status: "finished" }), await refs());
    const results = await Promise.allSettled([sendJobToPostproduction(me, id), sendJobToPostproduction(me, id)]);
    expect(results.filter((r) => r.status === "fulfilled")).toHaveLength(1);
    const batches = await query<{ steps_json: string; status: string; quantity: number }>("SELECT steps_json, status, quantity FROM postproduction WHERE print_job_id = ?", [id]);
    expect(batches).toHaveLength(1);
    expect(JSON.parse(batches[0].steps_json).map((s: { name: string }) => s.name)).toEqual(["Usunięcie supportów", "Szlifowanie", "Gruntowanie", "Malowanie", "Montaż", "Kontrola jakości"]);
  });

  it("a reprint is a queued copy with the costs, the old job archived as failed", async () => {
    const id = await savePrintJob(me, null, form({ status: "finished" }), await refs());
    const copy = await reprintJob(me, id);
    const [old, neu] = [(await getPrintJob(me, id))!, (await getPrintJob(me, copy))!];
    expect([old.status, old.failed, old.failure_reason]).toEqual(["archived", 1, "QC failed — reprinted"]);
    expect([neu.status, neu.total_cost, neu.notes, neu.quantity]).toEqual(["queued", old.total_cost, "Reprint of Wazon", old.quantity]);
    expect(await countRows("movement_ledger", "print_job_ref = ? AND movement_type = 'consumption'", [copy])).toBe(1);
  });

  it("bulk assignment audits only changed rows; no printer chosen skips every row", async () => {
    const a = await savePrintJob(me, null, form({ printer_id: "", filament_id: "" }), await refs());
    const b = await savePrintJob(me, null, form({ filament_id: "" }), await refs());
    expect(await bulkAssignPrinter(me, [a, b], null)).toEqual({ success: 0, skipped: 2, failed: 0 });
    const auditBefore = await countRows("audit_log", "module = 'print_jobs'");
    expect(await bulkAssignPrinter(me, [a, b, "missing"], ids.printer)).toEqual({ success: 1, skipped: 1, failed: 1 });
    await auditSettled();
    expect(await countRows("audit_log", "module = 'print_jobs'")).toBe(auditBefore + 1);
  });

  it("a page of the account's jobs carries the timelapse counts of recordings not deleted", async () => {
    const id = await savePrintJob(me, null, form({ filament_id: "" }), await refs());
    for (const [frames, status] of [[120, "completed"], [30, "failed"], [500, "deleted"]] as const) {
      await insertRow("timelapse_recordings", { id: fresh("rec"), printer_id: ids.printer, print_job_id: id, frame_count: frames, storage_path: "/t", status });
    }
    const page = await loadPrintJobs(me, 1, 50);
    const row = page.rows.find((r) => r.id === id)!;
    expect([row.recording_count, row.frame_count, row.model_name, row.printer_name]).toEqual([2, 150, "Wazon", "MK4"]);
    expect(page.total).toBe(await countRows("print_jobs", "user_id = ?", [me]));
    expect((await loadPrintJobs(other)).rows).toEqual([]);
  });

  it("the search finds the account's jobs beyond the page shown, by name or status, in any letter case", async () => {
    const owner = await insertUser(fresh("jobs-search"));
    const add = (table: string, row: Record<string, string | number | null>) => insertRow(table, { user_id: owner, ...row });
    await add("models", { id: fresh("m"), name: "Kubek" });
    const boat = fresh("m");
    await add("models", { id: boat, name: "ŁÓDKA żaglowa" });
    const spool = fresh("f");
    await add("filaments", { id: spool, name: "PETG Śnieżny" });
    const mk3 = fresh("p");
    await add("printers", { id: mk3, name: "Prusa MK3" });
    const kubek = (await query<{ id: string }>("SELECT id FROM models WHERE user_id = ? AND name = 'Kubek'", [owner]))[0].id;
    // The boat is the oldest job: far beyond the first page of 50.
    await add("print_jobs", { id: fresh("j"), model_id: boat, status: "archived", created_at: "2020-01-01T00:00:00Z" });
    await add("print_jobs", { id: fresh("j"), model_id: kubek, filament_id: spool, status: "queued", created_at: "2020-01-02T00:00:00Z" });
    await add("print_jobs", { id: fresh("j"), model_id: kubek, printer_id: mk3, status: "printing", created_at: "2020-01-03T00:00:00Z" });
    for (let i = 0; i < 60; i++) await add("print_jobs", { id: fresh("j"), model_id: kubek, status: "queued", created_at: `2021-01-01T00:00:${String(i).padStart(2, "0")}Z` });
    await insertRow("print_jobs", { id: fresh("j"), user_id: other, model_id: ids.otherModel, status: "printing", created_at: "2020-01-01T00:00:00Z" });

    const found = async (search: string) => {
      const page = await loadPrintJobs(owner, 1, 50, search);
      return { total: page.total, models: page.rows.map((r) => r.model_name) };
    };
    expect((await loadPrintJobs(owner, 1, 50)).rows.some((r) => r.model_name === "ŁÓDKA żaglowa")).toBe(false);
    expect(await found("łódka")).toEqual({ total: 1, models: ["ŁÓDKA żaglowa"] });
    expect(await found("  ŻAGLOWA ")).toEqual({ total: 1, models: ["ŁÓDKA żaglowa"] });
    expect(await found("śnieżny")).toEqual({ total: 1, models: ["Kubek"] });
    expect(await found("mk3")).toEqual({ total: 1, models: ["Kubek"] });
    expect(await found("print")).toEqual({ total: 1, models: ["Kubek"] });
    expect((await found("archiv")).total).toBe(1);
    expect((await found("kubek")).total).toBe(62);
    expect((await loadPrintJobs(owner, 2, 50, "kubek")).rows).toHaveLength(12);
    expect(await found("nic takiego")).toEqual({ total: 0, models: [] });
    expect((await found("")).total).toBe(63);
  });

  it("searches one or two letters among the newest jobs only, names too, on the order's index, and says so; three letters search them all", async () => {
    const many = await insertUser(fresh("jobs-short-search"));
    for (const [id, name] of [["short-old", "Quorum"], ["short-new", "Wazon"]]) await insertRow("models", { id, user_id: many, name });
    await insertRow("filaments", { id: "short-spool", user_id: many, name: "Qarbon" });
    // The five oldest jobs are of a model with a q; of the newest SHORT_SEARCH_ROWS only the newest has one, in its filament's name.
    const last = SHORT_SEARCH_ROWS + 5;
    await execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${last})
       INSERT INTO print_jobs (id, user_id, model_id, filament_id, status, created_at)
       SELECT 'short-' || i, ?, CASE WHEN i <= 5 THEN 'short-old' ELSE 'short-new' END, CASE WHEN i = ${last} THEN 'short-spool' END,
              'finished', datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
      [many]);
    const searched = async (search: string) => {
      const found = await loadPrintJobs(many, 1, 50, search);
      return [found.rows.map((r) => r.id).sort(), found.newestOnly ?? null];
    };
    expect(await searched("q")).toEqual([[`short-${last}`], SHORT_SEARCH_ROWS]);
    expect(await searched("QA")).toEqual([[`short-${last}`], SHORT_SEARCH_ROWS]);
    expect(await searched("quo")).toEqual([["short-1", "short-2", "short-3", "short-4", "short-5"], null]);
    await withAndWithoutStatistics(async (statistics) => {
      const sent = await statementsOf(() => loadPrintJobs(many, 1, 50, "q"));
      const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
      const what = `statistics: ${statistics}\n${steps.join("\n")}`;
      expect(steps.filter((d) => /^SCAN (j|print_jobs)\b|TEMP B-TREE/.test(d)), what).toEqual([]);
      // The page is not full, so it is its own count: one read of the jobs, on the index.
      expect(steps.filter((d) => /^SEARCH j USING INDEX idx_print_jobs_user_instant \(user_id=\? AND <expr>>\?\)/.test(d)).length, what).toBe(1);
    });
  });

  it("finds exactly the jobs the page's rule keeps (the query in any text shown, in any letter case) and sorts the whole list", async () => {
    const owner = await insertUser(fresh("jobs-rule"));
    const named = async (table: string, names: string[]) => {
      const made = names.map(() => fresh(table));
      for (const [i, name] of names.entries()) await insertRow(table, { id: made[i], user_id: owner, name });
      return made;
    };
    const models = await named("models", ["Größe Tasse", "STRAẞENSCHILD", "Äpfelkorb", "ŁÓDŹ", "żółw"]);
    const printers = await named("printers", ["Übungsdrucker", "MK3S"]);
    const filaments = await named("filaments", ["PLA Śnieżny", "ÖL-Grün", "Ćma"]);
    for (let i = 0; i < 30; i++) {
      await insertRow("print_jobs", {
        id: fresh("j"), user_id: owner, model_id: i % 6 === 5 ? null : models[i % 6], printer_id: i % 3 === 2 ? null : printers[i % 3],
        filament_id: filaments[i % 3], quantity: (i * 7) % 11, status: ["queued", "printing", "finished", "failed"][i % 4],
        created_at: `2022-01-01T00:00:${String(i).padStart(2, "0")}Z`,
      });
    }
    const all = (await loadPrintJobs(owner, 1, 100)).rows;
    const byRule = (text: string) => all
      .filter((j) => [j.model_name, j.printer_name, j.filament_name, j.status].some((t) => t?.toLocaleLowerCase().includes(text.trim().toLocaleLowerCase())))
      .map((j) => j.id);
    for (const text of ["größe", "GRÖSSE", "straße", "STRASSE", "ÄPF", "łódź", "ŻÓŁW", "śnie", "ÖL-g", "ü", "ćma", "MK3s ", "Queued", "e", "nic"]) {
      const page = await loadPrintJobs(owner, 1, 100, text);
      expect({ text, ids: page.rows.map((r) => r.id), total: page.total }).toEqual({ text, ids: byRule(text), total: byRule(text).length });
    }
    // Sorted by a column the whole list is in order across its pages, ties newest first, as the table sorts loaded rows.
    for (const sort of [{ key: "quantity", direction: "desc" }, { key: "status", direction: "asc" }] as const) {
      const pages = [];
      for (let p = 1; p <= 5; p++) pages.push(...(await loadPrintJobs(owner, p, 7, "", sort)).rows.map((r) => r.id));
      expect(pages).toEqual(sortRows(all, (r) => r[sort.key], sort.direction).map((r) => r.id));
    }
  });

  it("sorts by model and printer name in the order of the one ORDER BY, from the names' index in the language's collation into each one's jobs", async () => {
    const owner = await insertUser(fresh("jobs-names"));
    // One model and printer per text, equal names in other letter cases among them; a missing name
    // is a job without one or with another account's.
    const named = async (table: string) => {
      const made: (string | null)[] = [];
      for (const [i, name] of SORTED_TEXTS.entries()) {
        made.push(name === null ? (i % 2 === 0 ? null : table === "models" ? ids.otherModel : null) : fresh(table));
        if (name !== null) await insertRow(table, { id: made[i]!, user_id: owner, name });
      }
      return made;
    };
    const [models, printers] = [await named("models"), await named("printers")];
    for (let i = 0; i < 2 * SORTED_TEXTS.length; i++) {
      await insertRow("print_jobs", {
        id: fresh("sorted-job"), user_id: owner, model_id: models[i % models.length], printer_id: printers[(i + 7) % printers.length],
        status: "queued", created_at: createdAt(i),
      });
    }
    const keys = ["model_name", "printer_name"];
    await expectPagesAsOrderBy(keys, JOB_ORDER, `SELECT j.id FROM print_jobs j
      LEFT JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
      LEFT JOIN printers p ON p.id = j.printer_id AND p.user_id = j.user_id
      WHERE j.user_id = ?`, [owner], async (sort, page, size) => (await loadPrintJobs(owner, page, size, "", sort)).rows.map((r) => r.id));

    // The names in order, each one's jobs on the account's index of them; no sort of every job.
    const along: Record<string, [string, string]> = { model_name: ["m", "models"], printer_name: ["p", "printers"] };
    await withAndWithoutStatistics(async (statistics) => {
      for (const key of keys) {
        for (const [language, direction] of [["pl", "asc"], ["de", "desc"]] as const) {
          const sent = await statementsOf(() => loadPrintJobs(owner, 2, 50, "", { key, direction, language }));
          const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
          const what = `${key} ${language} ${direction}, statistics: ${statistics}\n${steps.join("\n")}`;
          const [alias, table] = along[key];
          expect(steps.filter((d) => /USE TEMP B-TREE FOR ORDER BY|^SCAN (j|m|p)\b/.test(d)), what).toEqual([]);
          // the page's jobs by their keys, never every job of the account on an index of it
          const firstPage = await statementsOf(() => loadPrintJobs(owner, 1, 5, "", { key, direction, language }));
          const byIds = firstPage.filter(([sql]) => sql.includes(" j.id IN ("));
          expect(byIds, what).toHaveLength(1);
          const read = await planOf(...byIds[0]);
          expect(read.filter((d) => /^(SCAN j\b|SEARCH j USING (COVERING )?INDEX \S+ \(user_id=\?\)$)/.test(d)), read.join("\n")).toEqual([]);
          expect(read.some((d) => /^SEARCH j USING INDEX sqlite_autoindex_print_jobs_1 \(id=\?\)$/.test(d)), read.join("\n")).toBe(true);
          expect(steps.some((d) => d.startsWith(`SEARCH ${alias} USING INDEX idx_${table}_user_name_${language} `)), what).toBe(true);
          expect(steps.some((d) => d.startsWith(`SEARCH j USING INDEX idx_print_jobs_user_${table.slice(0, -1)}_instant (user_id=? AND ${table.slice(0, -1)}_id=?)`)), what).toBe(true);
        }
      }
    });
  });
});
