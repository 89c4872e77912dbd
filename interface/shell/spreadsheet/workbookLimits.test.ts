// The bounds an import checks before the spreadsheet library loads a workbook.
import ExcelJS from "exceljs";
import { describe, expect, it } from "vitest";
import { zip } from "../testing/zipFixture";
import { checkWorkbook, MAX_WORKBOOK_BYTES, MAX_WORKBOOK_ROWS, WorkbookRefusal } from "./workbookLimits";

const MIB = 1024 * 1024;

async function realWorkbook(rows: number): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet("Models");
  sheet.addRow(["Nazwa", "SKU"]);
  for (let i = 0; i < rows; i += 1) sheet.addRow([`Model ${i}`, `S${i}`]);
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

const sheetXml = (rows: number) =>
  `<worksheet><sheetData>${Array.from({ length: rows }, (_, i) => `<row r="${i + 1}"><c r="A${i + 1}"><v>${i}</v></c></row>`).join("")}</sheetData></worksheet>`;

async function refusal(bytes: Uint8Array): Promise<WorkbookRefusal> {
  const error = await checkWorkbook(bytes).then(() => null, (e: unknown) => e);
  expect(error).toBeInstanceOf(WorkbookRefusal);
  return error as WorkbookRefusal;
}

describe("workbook bounds", () => {
  it("passes a workbook within every bound and reports its progress up to the whole", async () => {
    const seen: number[] = [];
    await checkWorkbook(await realWorkbook(300), { onProgress: (done) => seen.push(done) });
    expect(seen.at(-1)).toBe(1);
  });

  it.each([
    ["a file past the size bound", () => new Uint8Array(MAX_WORKBOOK_BYTES + 1), "common.workbookTooLarge", { size: 17, limit: 16 }],
    ["a file that is not an archive", () => new TextEncoder().encode("Name;SKU\nVase;S1\n"), "common.workbookDamaged",
      { reason: "The file is not a ZIP archive: it has no table of contents at its end." }],
    // 2 GiB of zeros declared honestly: refused from the table of contents, nothing unpacked.
    ["a bomb that declares its size", () => zip([{ name: "xl/sharedStrings.xml", text: Buffer.alloc(0), declaredSize: 0x7fffffff, deflate: true }]),
      "common.workbookUnpackedTooLarge", { limit: 64 }],
    // A part that claims 1 kB and unpacks to 128 MiB: stopped at the first chunk past its claim.
    ["a bomb that lies about its size", () => zip([{ name: "xl/sharedStrings.xml", text: Buffer.alloc(128 * MIB), declaredSize: 1000, deflate: true, crc: 0 }]),
      "common.workbookDamaged", { reason: "xl/sharedStrings.xml unpacks to more than it declares" }],
    ["a sheet past the row bound", () => zip([{ name: "xl/worksheets/sheet1.xml", text: sheetXml(MAX_WORKBOOK_ROWS + 1), deflate: true }]),
      "common.workbookTooManyRows", { limit: 50000 }],
  ])("refuses %s, in words", async (_name, make, key, params) => {
    const error = await refusal(make());
    expect([error.key, error.params]).toEqual([key, params]);
    expect(error.message).not.toMatch(/Bug|mismatch|undefined/);
  });

  it("counts rows across sheets, and a sheet of exactly the bound passes", async () => {
    await checkWorkbook(zip([{ name: "xl/worksheets/sheet1.xml", text: sheetXml(MAX_WORKBOOK_ROWS), deflate: true }]));
    const split = zip([
      { name: "xl/worksheets/sheet1.xml", text: sheetXml(MAX_WORKBOOK_ROWS / 2), deflate: true },
      { name: "xl/worksheets/sheet2.xml", text: sheetXml(MAX_WORKBOOK_ROWS / 2 + 1) },
    ]);
    expect((await refusal(split)).key).toBe("common.workbookTooManyRows");
  });
});
