// @vitest-environment jsdom
// A list says it is reading in the very render that changes what it reads, and never waits for a read that does not come.
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import type { PageResult } from "./db";
import { usePagedList } from "./usePagedList";

afterEach(cleanup);

function answeredReads() {
  const asked: { search: string; page: number; answer(): void }[] = [];
  const read = (page: number, _size: number, filter: { search: string }) => new Promise<PageResult<{ id: string }>>((resolve) => {
    asked.push({ search: filter.search, page, answer: () => resolve({ rows: [{ id: `${filter.search}-${page}` }], total: 1 }) });
  });
  return { read, asked, answerLast: () => act(async () => asked[asked.length - 1].answer()) };
}

describe("a list paged in SQL", () => {
  it("tells a read that a newer one has begun, and only that one", async () => {
    const signals: AbortSignal[] = [];
    const read = (page: number, _size: number, filter: { search: string }, _sort: unknown, superseded: AbortSignal) => {
      signals.push(superseded);
      return new Promise<PageResult<{ id: string }>>(() => undefined);
    };
    const { result } = renderHook(() => usePagedList(read, { search: "" }, () => undefined));
    act(() => result.current.setFilter({ search: "4" }));
    act(() => result.current.setFilter({ search: "42" }));
    expect(signals.map((s) => s.aborted)).toEqual([true, true, false]);
  });

  it("is reading from the render of a new search, page or sort on, and not after a change that changes nothing", async () => {
    const reads = answeredReads();
    const renders: { search: string; loading: boolean }[] = [];
    const { result } = renderHook(() => {
      const list = usePagedList(reads.read, { search: "" }, () => undefined);
      renders.push({ search: list.filter.search, loading: list.loading });
      return list;
    });
    await reads.answerLast();
    expect(result.current.loading).toBe(false);

    renders.length = 0;
    act(() => result.current.setFilter({ search: "q" }));
    // No render shows the new search as if its rows were already read.
    expect(renders.filter((r) => r.search === "q").every((r) => r.loading)).toBe(true);
    await reads.answerLast();
    expect([result.current.rows, result.current.loading]).toEqual([[{ id: "q-1" }], false]);

    const asked = reads.asked.length;
    for (const same of [() => result.current.setPage(1), () => result.current.setPageSize(50), () => result.current.setFilter(result.current.filter)]) {
      act(same);
      expect([reads.asked.length, result.current.loading]).toEqual([asked, false]);
    }

    for (const change of [() => result.current.setPage(2), () => result.current.setSort({ key: "name", direction: "desc" }), () => result.current.setPageSize(100)]) {
      act(change);
      expect(result.current.loading).toBe(true);
      await reads.answerLast();
      expect(result.current.loading).toBe(false);
    }
  });
});
