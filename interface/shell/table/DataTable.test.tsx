// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import i18n from "i18next";
import { initI18n } from "../i18n/i18n";
import en from "../i18n/en.json";
import { ToastProvider } from "../notices/ToastProvider";
import { DataTable, defaultFormatValue } from "./DataTable";
import { formatDateTime } from "../format";
import type { Column, DataTableProps, ListSort } from "./types";
import { convertEditorText } from "./cellEditing";
import { waitUntil } from "../testing/waitDeadline";

type Item = { id: string; name: string | null; qty: number | null };

beforeAll(() => initI18n("en"));
afterEach(cleanup);

const columns: Column<Item>[] = [
  { key: "name", header: "Name" },
  { key: "qty", header: "Qty" },
];
const items = (n: number): Item[] => Array.from({ length: n }, (_, i) => ({ id: `i${i}`, name: `n${i}`, qty: i }));

function renderTable(props: Partial<DataTableProps<Item>> & { rows: Item[] }) {
  return render(
    <ToastProvider>
      <DataTable<Item> columns={columns} rowKey={(r) => r.id} {...props} />
    </ToastProvider>,
  );
}

const bodyRows = () => screen.getAllByRole("row").filter((r) => r.closest("tbody") && !r.classList.contains("table-virtual-spacer"));
const column = (index: number) => bodyRows().map((r) => r.querySelectorAll("td")[index]?.textContent);
const toasts = () => screen.queryAllByTestId("toast").map((t) => t.textContent);

describe("sorting", () => {
  const rows: Item[] = [
    { id: "a", name: "beta", qty: 3 },
    { id: "b", name: null, qty: null },
    { id: "c", name: "Alpha", qty: 10 },
    { id: "d", name: "gamma", qty: 2 },
  ];
  it.each([
    // numbers compare as numbers (10 after 3), nulls last both ways
    ["Qty", 1, ["asc"], ["2", "3", "10", "—"]],
    ["Qty", 1, ["asc", "desc"], ["10", "3", "2", "—"]],
    // text compares without case: Alpha < beta < gamma
    ["Name", 0, ["asc"], ["Alpha", "beta", "gamma", "—"]],
    ["Name", 0, ["asc", "desc"], ["gamma", "beta", "Alpha", "—"]],
  ])("by %s (column %i) after clicks %j", (header, index, clicks, expected) => {
    renderTable({ rows });
    for (const _ of clicks) fireEvent.click(screen.getByText(header));
    expect(column(index)).toEqual(expected);
    const th = screen.getByText(header).closest("th")!;
    expect(th.getAttribute("aria-sort")).toBe(clicks.length === 1 ? "ascending" : "descending");
  });

  it("sorts text in the interface's language: ś after every s in Polish, beside s in English", async () => {
    const names = ["sok", "Śliwka", "sad", "Zebra", "łódź", "lody"].map((name, i) => ({ id: `n${i}`, name, qty: i }));
    renderTable({ rows: names });
    fireEvent.click(screen.getByText("Name"));
    expect(column(0)).toEqual(["lody", "łódź", "sad", "Śliwka", "sok", "Zebra"]);
    await act(() => i18n.changeLanguage("pl"));
    expect(column(0)).toEqual(["lody", "łódź", "sad", "sok", "Śliwka", "Zebra"]);
    await act(() => i18n.changeLanguage("en"));
  });

  it("leaves a column marked not sortable alone and keeps the page's list untouched", () => {
    const copy = rows.map((r) => ({ ...r }));
    render(
      <ToastProvider>
        <DataTable<Item> rows={rows} columns={[{ ...columns[0], sortable: false }, columns[1]]} />
      </ToastProvider>,
    );
    fireEvent.click(screen.getByText("Name"));
    expect(column(0)).toEqual(["beta", "—", "Alpha", "gamma"]);
    fireEvent.click(screen.getByText("Qty"));
    expect(rows).toEqual(copy);
  });

  it("uses sortValue and returns to the first page", () => {
    renderTable({ rows: items(120), columns: [{ key: "name", header: "Name", sortValue: (r) => -(r.qty ?? 0) }] });
    fireEvent.click(screen.getByRole("button", { name: en.table.nextPage }));
    expect(screen.getByText("2 / 3 (120)")).toBeTruthy();
    fireEvent.click(screen.getByText("Name"));
    expect(screen.getByText("1 / 3 (120)")).toBeTruthy();
    expect(column(0).slice(0, 2)).toEqual(["n119", "n118"]);
  });
});

describe("sorting by the list's query", () => {
  const rows: Item[] = [
    { id: "a", name: "beta", qty: 3 },
    { id: "c", name: "Alpha", qty: 10 },
  ];
  it("asks for the whole list's order in the interface's language and its first page, shows the rows as read and offers only the query's columns", async () => {
    const onChange = vi.fn();
    const onPageChange = vi.fn();
    const pager = (by: ListSort | null) => ({
      page: 2, pageSize: 2, total: 4, onPageChange, sort: { by, keys: ["qty"], onChange },
    });
    const view = renderTable({ rows, serverPagination: pager(null) });
    fireEvent.click(screen.getByText("Name"));
    fireEvent.click(screen.getByText("Qty"));
    expect([onChange.mock.calls, onPageChange.mock.calls]).toEqual([[[{ key: "qty", direction: "asc", language: "en" }]], [[1]]]);
    expect(column(0)).toEqual(["beta", "Alpha"]);
    expect(screen.getByText("Name").closest("th")!.classList.contains("sortable")).toBe(false);

    const sortedBy = (by: ListSort) =>
      view.rerender(
        <ToastProvider>
          <DataTable<Item> columns={columns} rowKey={(r) => r.id} rows={rows} serverPagination={pager(by)} />
        </ToastProvider>,
      );
    sortedBy({ key: "qty", direction: "asc", language: "en" });
    expect(screen.getByText("Qty").closest("th")!.getAttribute("aria-sort")).toBe("ascending");
    fireEvent.click(screen.getByText("Qty"));
    expect(onChange.mock.lastCall).toEqual([{ key: "qty", direction: "desc", language: "en" }]);
    expect(column(0)).toEqual(["beta", "Alpha"]);
    // A language switch asks for the same order in the new language; an order already in it is not asked again.
    const asked = onChange.mock.calls.length;
    await act(() => i18n.changeLanguage("de"));
    expect(onChange.mock.calls.slice(asked)).toEqual([[{ key: "qty", direction: "asc", language: "de" }]]);
    sortedBy({ key: "qty", direction: "asc", language: "de" });
    expect(onChange.mock.calls.length).toBe(asked + 1);
    await act(() => i18n.changeLanguage("en"));
  });
});

describe("paging", () => {
  it("pages 120 rows by 50 in the table: 1 / 3 (120), arrows disabled at the ends", () => {
    renderTable({ rows: items(120) });
    const prev = screen.getByRole("button", { name: en.table.previousPage }) as HTMLButtonElement;
    const next = screen.getByRole("button", { name: en.table.nextPage }) as HTMLButtonElement;
    expect([screen.getByText("1 / 3 (120)") !== null, prev.disabled, next.disabled]).toEqual([true, true, false]);
    fireEvent.click(next);
    fireEvent.click(next);
    // the last page holds rows 100..119
    expect([bodyRows().length, column(0)[0], next.disabled, prev.disabled]).toEqual([20, "n100", true, false]);
  });

  it("shows no bar for a single page", () => {
    renderTable({ rows: items(50) });
    expect(screen.queryByRole("navigation")).toBeNull();
    expect(bodyRows()).toHaveLength(50);
  });

  it("with server paging shows the given rows and asks the page for others", () => {
    const onPageChange = vi.fn();
    const onPageSizeChange = vi.fn();
    renderTable({ rows: items(50), serverPagination: { page: 1, pageSize: 50, total: 120, onPageChange, onPageSizeChange } });
    expect(screen.getByText("1 / 3 (120)")).toBeTruthy();
    expect((screen.getByRole("button", { name: en.table.previousPage }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: en.table.nextPage }));
    fireEvent.change(screen.getByRole("combobox", { name: en.table.rowsPerPage }), { target: { value: "100" } });
    expect([onPageChange.mock.calls, onPageSizeChange.mock.calls]).toEqual([[[2]], [[100]]]);
  });

  it("after a count that stopped says there are more rows and keeps the next page open", () => {
    const onPageChange = vi.fn();
    renderTable({ rows: items(50), serverPagination: { page: 21, pageSize: 50, total: 1050, more: true, onPageChange } });
    expect(screen.getByText("21 / 21+ (more than 1050)")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: en.table.nextPage }));
    expect(onPageChange.mock.calls).toEqual([[22]]);
  });
});

describe("selection", () => {
  it.each([
    // the identity and the index the page's callbacks get are the row's place in the page's list
    ["page 2 of 2-row pages", { pageSize: 2 }, [], 1, ["2", "3"]],
    ["sorted by Qty descending", {}, ["Qty", "Qty"], 0, ["3", "2", "1", "0"]],
    ["sorted, second page", { pageSize: 3 }, ["Qty", "Qty"], 1, ["0"]],
  ])("without rowKey, %s: rows are known by their position in the page's list", (_name, extra, clicks, nextPages, expected) => {
    const onSelectionChange = vi.fn();
    const classes = vi.fn((_row: Item, index: number) => `at-${index}`);
    render(
      <ToastProvider>
        <DataTable<Item> columns={columns} rows={items(4)} selectable onSelectionChange={onSelectionChange} rowClassName={classes} {...extra} />
      </ToastProvider>,
    );
    for (const header of clicks) fireEvent.click(screen.getByText(header));
    for (let i = 0; i < nextPages; i++) fireEvent.click(screen.getByRole("button", { name: en.table.nextPage }));
    expect(bodyRows().map((r) => [...r.classList].find((c) => c.startsWith("at-")))).toEqual(expected.map((p) => `at-${p}`));
    fireEvent.click(screen.getByRole("checkbox", { name: en.table.selectAll }));
    expect(onSelectionChange.mock.lastCall![0]).toEqual(expected);
  });

  it("adds and removes rows, reports each change and clears from the bar", () => {
    const onSelectionChange = vi.fn();
    renderTable({ rows: items(3), selectable: true, onSelectionChange, bulkActions: <button>Archive</button> });
    const boxes = screen.getAllByRole("checkbox", { name: en.table.selectRow });
    fireEvent.click(boxes[0]);
    fireEvent.click(boxes[2]);
    expect(screen.getByRole("toolbar").textContent).toContain("2 selected");
    expect(bodyRows().map((r) => r.classList.contains("row-selected"))).toEqual([true, false, true]);
    fireEvent.click(boxes[0]);
    fireEvent.click(screen.getByRole("button", { name: en.table.clearSelection }));
    expect(onSelectionChange.mock.calls.map((c) => c[0])).toEqual([["i0"], ["i0", "i2"], ["i2"], []]);
    expect(screen.queryByRole("toolbar")).toBeNull();
  });

  it("selects 500 of 600 shown rows with the header box and says so once", () => {
    const onSelectionChange = vi.fn();
    renderTable({ rows: items(600), pageSize: 1000, selectable: true, onSelectionChange });
    const all = screen.getByRole("checkbox", { name: en.table.selectAll }) as HTMLInputElement;
    fireEvent.click(all);
    expect(onSelectionChange.mock.lastCall![0]).toEqual(items(500).map((i) => i.id));
    expect(toasts()).toEqual(["Maximum 500 selection limit reached"]);
    expect(all.checked).toBe(false); // not every shown row is selected
  });

  it("the header box selects the shown page and clears it when all are selected", () => {
    const onSelectionChange = vi.fn();
    renderTable({ rows: items(3), selectable: true, onSelectionChange, maxSelection: 2 });
    fireEvent.click(screen.getByRole("checkbox", { name: en.table.selectAll }));
    expect(onSelectionChange.mock.lastCall![0]).toEqual(["i0", "i1"]);
    // a third row is over the limit of 2: nothing is added
    fireEvent.click(screen.getAllByRole("checkbox", { name: en.table.selectRow })[2]);
    expect([onSelectionChange.mock.calls.length, toasts()]).toEqual([1, ["Maximum 2 selection limit reached", "Maximum 2 selection limit reached"]]);
    cleanup();
    onSelectionChange.mockClear();
    renderTable({ rows: items(3), selectable: true, onSelectionChange });
    const all = screen.getByRole("checkbox", { name: en.table.selectAll }) as HTMLInputElement;
    fireEvent.click(all);
    expect(all.checked).toBe(true);
    fireEvent.click(all);
    expect(onSelectionChange.mock.calls.map((c) => c[0])).toEqual([["i0", "i1", "i2"], []]);
  });
});

describe("empty state and drawing", () => {
  it.each([
    ["the default text", undefined, en.common.empty],
    ["the page's own element", <em>Nothing yet</em>, "Nothing yet"],
  ])("shows %s across all columns when there are no rows", (_name, empty, text) => {
    renderTable({ rows: [], empty, selectable: true });
    const cell = screen.getByText(text).closest("td")!;
    expect([cell.colSpan, screen.queryByRole("navigation")]).toEqual([3, null]);
  });

  it.each([
    // threshold 200: 200 shown rows are all drawn, 201 become a virtual list
    [200, false, 200],
    [201, true, null],
  ])("%i rows: virtual %s", (n, isVirtual, drawn) => {
    renderTable({ rows: items(n), pageSize: 1000 });
    const body = document.querySelector("tbody")!;
    expect(body.getAttribute("data-virtual") === "true").toBe(isVirtual);
    if (drawn !== null) expect(bodyRows()).toHaveLength(drawn);
    else {
      // 600 px at 44 px a row is 14 rows in view, plus 8 below
      expect(bodyRows().length).toBeLessThan(40);
      expect(body.getAttribute("data-total-height")).toBe(String(201 * 44));
      expect(bodyRows()[1].classList.contains("table-virtual-row--odd")).toBe(true);
    }
  });

  it("reads its scroll area's size only as a virtual list: a list drawn whole does not lay the page out as it is drawn", () => {
    const reads: string[] = [];
    const watch = (property: "clientWidth" | "clientHeight") =>
      vi.spyOn(Element.prototype, property, "get").mockImplementation(function (this: Element) {
        if (this.classList.contains("data-table-scroll")) reads.push(this.className);
        return 0;
      });
    const spies = [watch("clientWidth"), watch("clientHeight")];
    try {
      const { rerender } = renderTable({ rows: items(200), pageSize: 1000 });
      expect(reads).toEqual([]);
      // Grown past the threshold, the same table becomes a virtual list and measures its area.
      rerender(
        <ToastProvider>
          <DataTable<Item> columns={columns} rowKey={(r) => r.id} rows={items(201)} pageSize={1000} />
        </ToastProvider>,
      );
      expect([reads.length > 0, document.querySelector("tbody")!.getAttribute("data-virtual")]).toEqual([true, "true"]);
    } finally {
      spies.forEach((spy) => spy.mockRestore());
    }
  });

  it("draws the first rows at the estimate and measures them only once they were painted", async () => {
    // Rows 60 px tall: a measurement moves every row below it and draws the list again.
    const measured = vi.spyOn(HTMLTableRowElement.prototype, "getBoundingClientRect").mockImplementation(() => ({ height: 60 }) as DOMRect);
    try {
      renderTable({ rows: items(1000), pageSize: 1000 });
      const body = document.querySelector("tbody")!;
      expect([bodyRows().length > 0, body.getAttribute("data-total-height"), measured.mock.calls.length]).toEqual([true, String(1000 * 44), 0]);
      await waitUntil(() => expect(Number(body.getAttribute("data-total-height"))).toBeGreaterThan(1000 * 44));
      // Only the drawn rows were measured; the rest keep the estimate.
      expect(Number(body.getAttribute("data-total-height"))).toBeLessThan(1000 * 44 + 100 * 16);
    } finally {
      measured.mockRestore();
    }
  });

  it("a virtual list whose rows keep the estimated height draws the rows scrolled to", async () => {
    // Every row exactly 44 px, so no measurement ever draws the list again.
    const rect = vi.spyOn(HTMLTableRowElement.prototype, "getBoundingClientRect").mockImplementation(() => ({ height: 44 }) as DOMRect);
    try {
      renderTable({ rows: items(1000), pageSize: 1000, virtualHeight: 600 });
      const area = document.querySelector<HTMLDivElement>(".data-table-virtual")!;
      await act(async () => {
        area.scrollTop = 44 * 500;
        fireEvent.scroll(area);
      });
      await waitUntil(() => expect(column(0)).toContain("n505"));
      expect(column(0)).not.toContain("n0");
    } finally {
      rect.mockRestore();
    }
  });

  it("shows a missing value as a dash and lets the page format fields", () => {
    renderTable({ rows: [{ id: "x", name: "", qty: 2 }], formatValue: (v, key) => (key === "qty" ? `${v} pcs` : String(v || "—")) });
    expect(column(0).concat(column(1))).toEqual(["—", "2 pcs"]);
  });
});

describe("defaultFormatValue", () => {
  const at = new Date(Date.UTC(2026, 2, 5, 12, 0));
  it.each([
    [null, "—"], [undefined, "—"], ["", "—"], [Number.NaN, "—"], [Number.POSITIVE_INFINITY, "—"],
    [0, "0"], [false, "false"], ["text", "text"], [{ a: 1 }, '{"a":1}'],
    [at, formatDateTime(at, "en")],
  ])("shows %j as %j", (value, text) => {
    expect(defaultFormatValue(value, "en")).toBe(text);
  });
});

describe("keyboard", () => {
  it("moves the focus, opens and deletes the focused row", () => {
    const onRowClick = vi.fn();
    const onDelete = vi.fn();
    renderTable({ rows: items(3), onRowClick, onDelete });
    const body = document.querySelector("tbody")!;
    fireEvent.keyDown(body, { key: "ArrowDown" });
    fireEvent.keyDown(body, { key: "ArrowDown" });
    fireEvent.keyDown(body, { key: "End" });
    fireEvent.keyDown(body, { key: "ArrowDown" }); // stops at the last row
    fireEvent.keyDown(body, { key: "Enter" });
    fireEvent.keyDown(body, { key: "Home" });
    fireEvent.keyDown(body, { key: "Delete" });
    expect([onRowClick.mock.calls[0][0].id, onDelete.mock.calls[0][0].id]).toEqual(["i2", "i0"]);
    expect(document.activeElement).toBe(bodyRows()[0]);
  });

  it("ignores Delete typed in a field inside the table", () => {
    const onDelete = vi.fn();
    const withField: Column<Item>[] = [{ key: "name", header: "Name", render: (r) => <input aria-label={`note ${r.id}`} /> }];
    renderTable({ rows: items(2), columns: withField, onDelete });
    fireEvent.keyDown(document.querySelector("tbody")!, { key: "ArrowDown" });
    fireEvent.keyDown(screen.getByLabelText("note i0"), { key: "Delete" });
    expect(onDelete).not.toHaveBeenCalled();
  });
});

describe("editing a cell", () => {
  const editColumns: Column<Item>[] = [
    { key: "name", header: "Name", inlineEditable: true },
    { key: "qty", header: "Qty", inlineEditable: { type: "number" } },
  ];

  it("shows a failed save's text and the old value again", async () => {
    const onCellEdit = vi.fn().mockRejectedValue(new Error("disk full"));
    renderTable({ rows: items(1), columns: editColumns, onCellEdit });
    fireEvent.doubleClick(screen.getByText("n0"));
    const editor = screen.getByRole("textbox", { name: `Name – ${en.common.edit}` });
    fireEvent.change(editor, { target: { value: "renamed" } });
    await act(async () => void fireEvent.keyDown(editor, { key: "Enter" }));
    expect(onCellEdit).toHaveBeenCalledWith("i0", "name", "renamed");
    expect([toasts(), column(0), screen.queryByRole("textbox")]).toEqual([["disk full"], ["n0"], null]);
  });

  it("saves with Tab into the next editable cell, converts numbers and skips unchanged text", async () => {
    const onCellEdit = vi.fn().mockResolvedValue(undefined);
    renderTable({ rows: items(2), columns: editColumns, onCellEdit });
    fireEvent.doubleClick(screen.getByText("n0"));
    await act(async () => void fireEvent.keyDown(screen.getByRole("textbox"), { key: "Tab" })); // unchanged: no call
    const qty = screen.getByRole("spinbutton", { name: `Qty – ${en.common.edit}` });
    fireEvent.change(qty, { target: { value: "7" } });
    await act(async () => void fireEvent.keyDown(qty, { key: "Tab" }));
    // Tab from the last editable column goes to the next row's first one
    expect((screen.getByRole("textbox") as HTMLInputElement).value).toBe("n1");
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    expect([onCellEdit.mock.calls, screen.queryByRole("textbox")]).toEqual([[["i0", "qty", 7]], null]);
  });

  it.each([
    ["number", "7", 7],
    ["number", " 2,5 ", 2.5], // a decimal comma reads as a point
    ["number", "", null],
    ["number", "1e999", "refused"], // no Infinity
    ["number", "abc", "refused"],
    ["boolean", "1", true],
    ["boolean", "false", false],
    ["text", " as typed ", " as typed "],
  ] as const)("converts %s editor text %j to %j", (kind, text, expected) => {
    const converted = convertEditorText(kind, text);
    expect(converted.ok ? converted.value : "refused").toBe(expected);
  });
});

describe("drawing rows again", () => {
  // A page that re-renders around its table, as a keystroke in its search box makes it do.
  function Page({ rows, columns, tick, onRowClick }: { rows: Item[]; columns: Column<Item>[]; tick: number; onRowClick(row: Item): void }) {
    return (
      <ToastProvider>
        <p data-tick={tick} />
        <DataTable<Item> columns={columns} rows={rows} rowKey={(r) => r.id} selectable onRowClick={onRowClick} rowProps={(r) => ({ "data-id": r.id })} />
      </ToastProvider>
    );
  }
  const counted = () => {
    const drawn: string[] = [];
    const cols: Column<Item>[] = [{ key: "name", header: "Name", render: (r) => (drawn.push(r.id), r.name) }, columns[1]];
    return { drawn, cols };
  };

  it.each([
    ["the page alone re-renders (same rows, same columns)", (rows: Item[], cols: Column<Item>[]) => ({ rows, cols }), []],
    ["one row is read anew", (rows: Item[], cols: Column<Item>[]) => ({ rows: rows.map((r) => (r.id === "i1" ? { ...r, name: "renamed" } : r)), cols }), ["i1"]],
    ["the columns are made anew (another language)", (rows: Item[], cols: Column<Item>[]) => ({ rows, cols: [...cols] }), ["i0", "i1", "i2"]],
  ])("when %s, draws again only the rows whose inputs changed", (_name, change, redrawn) => {
    const rows = items(3);
    const { drawn, cols } = counted();
    const { rerender } = render(<Page rows={rows} columns={cols} tick={0} onRowClick={() => undefined} />);
    drawn.length = 0;
    const next = change(rows, cols);
    rerender(<Page rows={next.rows} columns={next.cols} tick={1} onRowClick={() => undefined} />);
    expect(drawn.sort()).toEqual(redrawn);
    expect(column(1)).toEqual(next.rows.map((r) => r.name)); // after the selection box
  });

  it("a row drawn once still reports to the page's latest handlers and redraws for its own selection and focus only", () => {
    const rows = items(3);
    const { drawn, cols } = counted();
    const first = vi.fn();
    const latest = vi.fn();
    const onSelection = vi.fn();
    const { rerender } = render(<Page rows={rows} columns={cols} tick={0} onRowClick={first} />);
    rerender(<Page rows={rows} columns={cols} tick={1} onRowClick={latest} />);
    drawn.length = 0;
    fireEvent.click(bodyRows()[2]);
    expect([first.mock.calls.length, latest.mock.calls.map((c) => c[0].id)]).toEqual([0, ["i2"]]);
    // the page's own attributes stay on the row
    expect(bodyRows().map((r) => r.getAttribute("data-id"))).toEqual(["i0", "i1", "i2"]);

    cleanup();
    render(
      <ToastProvider>
        <DataTable<Item> columns={cols} rows={rows} rowKey={(r) => r.id} selectable onSelectionChange={onSelection} />
      </ToastProvider>,
    );
    drawn.length = 0;
    fireEvent.click(screen.getAllByRole("checkbox", { name: en.table.selectRow })[1]);
    fireEvent.click(screen.getAllByRole("checkbox", { name: en.table.selectRow })[2]);
    expect([drawn, onSelection.mock.calls.map((c) => c[0])]).toEqual([["i1", "i2"], [["i1"], ["i1", "i2"]]]);
    drawn.length = 0;
    fireEvent.focus(bodyRows()[0]);
    expect(drawn).toEqual(["i0"]);
  });
});
