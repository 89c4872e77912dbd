// @vitest-environment jsdom
// A page's list read in SQL as its search changes: a read that fails leaves no rows of an earlier search.
import { useEffect } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import type { PageResult } from "../data/db";
import { usePagedRows } from "./usePagedRows";

type Job = { id: string };

afterEach(cleanup);

/** A read per search text, each answered when the test says so. */
function readsBySearch() {
  const asked: { search: string; page: number; answer(rows: string[] | Error): void }[] = [];
  const read = (search: string) => (page: number) => new Promise<PageResult<Job>>((resolve, reject) => {
    asked.push({
      search, page,
      answer: (rows) => (rows instanceof Error ? reject(rows) : resolve({ rows: rows.map((id) => ({ id })), total: 60, newestOnly: search.length < 3 ? 20_000 : null })),
    });
  });
  const last = () => asked[asked.length - 1];
  return { read, asked, last };
}

describe("a list paged in SQL by a page's own inputs", () => {
  it("a failed read clears the rows of the search before and says so; the next search's rows show from its first page", async () => {
    const reads = readsBySearch();
    const onError = vi.fn();
    const { result, rerender } = renderHook(({ search }) => usePagedRows(reads.read(search), [search], 0, undefined, onError), { initialProps: { search: "wa" } });
    await act(async () => reads.last().answer(["w1", "w2"]));
    expect([result.current.rows.map((r) => r.id), result.current.failed, result.current.reading, result.current.newestOnly]).toEqual([["w1", "w2"], false, false, 20_000]);
    act(() => result.current.pager.onPageChange(2));
    await waitFor(() => expect(reads.last().page).toBe(2));
    await act(async () => reads.last().answer(["w51"]));

    rerender({ search: "war😀".slice(0, 4) });
    await waitFor(() => expect(reads.last().search).toBe("war\ud83d"));
    expect(result.current.reading).toBe(true);
    const refused = new Error("bridge message is not JSON");
    await act(async () => reads.last().answer(refused));
    expect([result.current.rows, result.current.failed, result.current.reading, result.current.pager.total, result.current.newestOnly]).toEqual([[], true, false, 0, null]);
    expect(onError).toHaveBeenCalledExactlyOnceWith(refused);

    rerender({ search: "wars" });
    await waitFor(() => expect(reads.last().search).toBe("wars"));
    await act(async () => reads.last().answer(["w7"]));
    expect([result.current.rows.map((r) => r.id), result.current.failed, result.current.pager.page]).toEqual([["w7"], false, 1]);
    // each new text read once, from its first page
    expect(reads.asked.map((a) => [a.search, a.page])).toEqual([["wa", 1], ["wa", 2], ["war\ud83d", 1], ["wars", 1]]);
  });

  it("never draws a new text's list as read: it reads from the render that brings the text", async () => {
    const reads = readsBySearch();
    const drawn: { search: string; reading: boolean }[] = [];
    const { result, rerender } = renderHook(({ search }) => {
      const list = usePagedRows(reads.read(search), [search], 0);
      // Effects run for drawn renders only, not for those React replays at once.
      useEffect(() => void drawn.push({ search, reading: list.reading }));
      return list;
    }, { initialProps: { search: "wa" } });
    await act(async () => reads.last().answer(["w1"]));
    rerender({ search: "war" });
    await act(async () => reads.last().answer(["w2"]));
    expect(drawn.filter((d) => d.search === "war").map((d) => d.reading)).toEqual([true, false]);
    expect(result.current.rows.map((r) => r.id)).toEqual(["w2"]);
  });
});
