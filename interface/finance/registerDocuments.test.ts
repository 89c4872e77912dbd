// The register's dialogs over a real database: a draft, a correction with its differences, a delivery state.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { createDocument } from "./documents";
import {
  correctionDifferences, correctionLines, createCorrection, createRegisterDraft, invoicesForCorrection, newRegisterLine, updateZzDelivery,
} from "./registerDocuments";
import { zzDeliveryStatus } from "./warehouseRegister";

describe.skipIf(!hostAvailable())(`register dialogs (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let a: string;
  let b: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    a = await insertUser("dialogs-a");
    b = await insertUser("dialogs-b");
  });
  afterAll(async () => host?.stop());

  it("starts a new register document as a draft, refusing a line without description", async () => {
    const draft = await createRegisterDraft(a, "ZZ", { counterparty_name: "Dostawca" }, [{ ...newRegisterLine(), description: "Filament", unitPrice: 50 }]);
    expect([draft.doc_type, draft.status, draft.total_gross]).toEqual(["ZZ", "draft", 61.5]);
    await expect(createRegisterDraft(a, "PZ", {}, [newRegisterLine()])).rejects.toThrow("documents.errors.noItems");
  });

  it("corrects one of the account's 50 newest invoices, naming it and the reason, with the differences", async () => {
    for (let i = 0; i < 52; i++) {
      await createDocument(a, "FV", { counterparty_name: `K${i}` }, [{ description: "Druk", quantity: 4, unit_net_price: 10, vat_rate: 23 }], { now: new Date(2026, 0, 1, 10, i) });
    }
    const newest = await invoicesForCorrection(a);
    expect([newest.length, newest[0].counterparty_name, newest.at(-1)!.counterparty_name]).toEqual([50, "K51", "K2"]);
    expect(await invoicesForCorrection(b)).toEqual([]);
    const original = newest[0];
    const lines = await correctionLines(a, original.id);
    expect(lines).toEqual([{
      description: "Druk", model_id: null, unit: "szt.", vat_rate: 23, grossPriced: false, originalQty: 4, originalPrice: 10,
      original: { vat_rate: 23, net_amount: 40, vat_amount: 9.2, gross_amount: 49.2 }, quantity: 4, unitPrice: 10,
    }]);
    const corrected = [{ ...lines[0], quantity: 3 }];
    expect(correctionDifferences(corrected)).toEqual({ net: -10, vat: -2.3, gross: -12.3 });
    expect(correctionDifferences([{ ...lines[0], quantity: Number.NaN }])).toEqual({ net: -40, vat: -9.2, gross: -49.2 });

    await expect(createCorrection(a, original.id, "  ", corrected)).rejects.toThrow("documents.errors.correctionReason");
    await expect(createCorrection(b, original.id, "Zwrot", corrected)).rejects.toThrow("documents.errors.invalidReference");
    const fk = await createCorrection(a, original.id, "Zwrot jednej sztuki", corrected);
    expect([fk.doc_type, fk.original_invoice_id, fk.correction_reason, fk.counterparty_name, fk.total_gross, fk.status])
      .toEqual(["FK", original.id, "Zwrot jednej sztuki", "K51", -12.3, "issued"]);
  });

  it("keeps a ZZ's delivery state in its notes, with what the notes held before", async () => {
    const zz = await createDocument(a, "ZZ", { notes: "call supplier" }, [{ description: "x", quantity: 1, unit_net_price: 1, vat_rate: 23 }]);
    await updateZzDelivery(a, zz.id, "partially_delivered", { deliveryDate: "2026-02-03" });
    const [row] = await query<{ notes: string; delivery_status: string }>("SELECT notes, delivery_status FROM documents WHERE id = ?", [zz.id]);
    expect([JSON.parse(row.notes), row.delivery_status, zzDeliveryStatus(row.notes)])
      .toEqual([{ note: "call supplier", zzStatus: "partially_delivered", deliveryDate: "2026-02-03" }, "partially_delivered", "partially_delivered"]);
    await updateZzDelivery(a, zz.id, "fully_delivered");
    expect(JSON.parse((await query<{ notes: string }>("SELECT notes FROM documents WHERE id = ?", [zz.id]))[0].notes).zzStatus).toBe("fully_delivered");
    await expect(updateZzDelivery(b, zz.id, "cancelled")).rejects.toThrow("Document not found");
    await expect(updateZzDelivery(a, zz.id, "lost" as never)).rejects.toThrow("Unknown delivery state");
  });
});
