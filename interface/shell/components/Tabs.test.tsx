// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { HashRouter, Link } from "react-router";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { Tabs, type TabDefinition } from "./Tabs";

initI18n("pl");

const TABS: TabDefinition[] = [
  { id: "items", label: "Items", badge: 3 },
  { id: "secret", label: "Secret", hidden: true },
  { id: "notes", label: "Notes", keepMounted: false },
  { id: "files", label: "Files", badge: 0 },
];

let changes: string[] = [];
function Page({ initial = "items", syncUrl = true }: { initial?: string; syncUrl?: boolean }) {
  const [active, setActive] = useState(initial);
  return (
    <Tabs tabs={TABS} activeTab={active} syncUrl={syncUrl} accent="teal"
      onTabChange={(id) => { changes.push(id); setActive(id); }}>
      <p>items panel</p>
      <p>notes panel</p>
      {null}
    </Tabs>
  );
}

const tab = (name: string) => screen.getByRole("tab", { name: new RegExp(`^${name}`) });
const hash = () => window.location.hash;

beforeEach(() => {
  changes = [];
  window.history.replaceState({ idx: 4, key: "k" }, "", "/index.html#/orders");
});
afterEach(cleanup);

describe("Tabs and the page address", () => {
  it.each([
    ["#/orders?tab=notes&q=1", "notes", [ "notes"], "#/orders?tab=notes&q=1"],
    ["#/orders?tab=secret", "items", [], "#/orders?tab=items"], // hidden tab: ignored, overwritten
    ["#/orders?tab=nope", "items", [], "#/orders?tab=items"], // missing tab
    ["#/orders", "items", [], "#/orders"], // no parameter: the address is left as it is
  ])("address %s starts on %s", (start, active, expectedChanges, after) => {
    window.history.replaceState({ idx: 4, key: "k" }, "", `/index.html${start}`);
    render(<Page />);
    expect(tab(active[0].toUpperCase() + active.slice(1)).getAttribute("aria-selected")).toBe("true");
    expect(changes).toEqual(expectedChanges);
    expect(hash()).toBe(after);
    expect(window.history.state).toEqual({ idx: 4, key: "k" }); // the router's entry is kept
  });

  it("every change is written back, replacing the entry; syncUrl off leaves the address alone", () => {
    const length = window.history.length;
    render(<Page />);
    fireEvent.click(tab("Files"));
    expect(hash()).toBe("#/orders?tab=files");
    expect(window.history.length).toBe(length);
    cleanup();
    window.history.replaceState(null, "", "/index.html#/orders?tab=notes");
    render(<Page syncUrl={false} />);
    expect(tab("Items").getAttribute("aria-selected")).toBe("true");
    fireEvent.click(tab("Files"));
    expect(hash()).toBe("#/orders?tab=notes");
  });
});

describe("Tabs follow the address after mount", () => {
  const selected = () => screen.getAllByRole("tab").find((t) => t.getAttribute("aria-selected") === "true")?.textContent;

  it("a link to another tab of the page already shown switches to it; clicks still write the address", () => {
    render(
      <HashRouter>
        <Link to="/orders?tab=files">to files</Link>
        <Link to="/orders?tab=notes">to notes</Link>
        <Link to="/orders?tab=secret">to secret</Link>
        <Page />
      </HashRouter>,
    );
    expect(selected()).toBe("Items3");
    fireEvent.click(screen.getByText("to files"));
    expect(selected()).toBe("Files0");
    fireEvent.click(tab("Items"));
    expect(hash()).toBe("#/orders?tab=items");
    fireEvent.click(screen.getByText("to files")); // the same link again, after a click moved away
    expect(selected()).toBe("Files0");
    fireEvent.click(screen.getByText("to secret")); // a hidden tab is not shown; the address names the shown one
    expect(selected()).toBe("Files0");
    expect(hash()).toBe("#/orders?tab=files");
    expect(changes).toEqual(["files", "items", "files"]);
  });

  it.each([
    ["the page opened plain", "#/orders"],
    ["the page opened on another tab", "#/orders?tab=notes"],
  ])("a plain link to the page shown (its menu entry) goes back to the tab it opens on, and the address stays plain: %s", (_label, start) => {
    window.history.replaceState({ idx: 4, key: "k" }, "", `/index.html${start}`);
    render(
      <HashRouter>
        <Link to="/orders?tab=files">to files</Link>
        <Link to="/orders">plain</Link>
        <Page />
      </HashRouter>,
    );
    fireEvent.click(screen.getByText("to files"));
    expect(selected()).toBe("Files0");
    fireEvent.click(screen.getByText("plain"));
    expect(selected()).toBe("Items3");
    expect(hash()).toBe("#/orders");
    fireEvent.click(tab("Notes")); // a click still names its tab
    expect(hash()).toBe("#/orders?tab=notes");
  });

  it("outside a router, an address changed by Back or by hand is followed too", () => {
    render(<Page />);
    act(() => {
      window.history.replaceState(null, "", "/index.html#/orders?tab=notes");
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    expect(selected()).toBe("Notes");
    act(() => {
      window.history.replaceState(null, "", "/index.html#/orders?tab=files");
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    expect(selected()).toBe("Files0");
  });

  it("an address of another page, heard before this page goes, is neither followed nor rewritten", () => {
    render(<Page />);
    act(() => {
      window.history.replaceState(null, "", "/index.html#/documents?tab=notes");
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    act(() => {
      window.history.replaceState(null, "", "/index.html#/documents?tab=warehouse");
      window.dispatchEvent(new HashChangeEvent("hashchange"));
    });
    expect(selected()).toBe("Items3");
    expect(hash()).toBe("#/documents?tab=warehouse");
    expect(changes).toEqual([]);
  });
});

describe("Tabs strip", () => {
  it("leaves hidden tabs out, shows badges (0 included), and matches children by visible position", () => {
    render(<Page syncUrl={false} />);
    expect(screen.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Items3", "Notes", "Files0"]);
    expect(screen.getByRole("tablist", { name: pl.common.tabs })).toBeTruthy();
    fireEvent.click(tab("Notes"));
    expect(screen.getByRole("tabpanel").textContent).toBe("notes panel");
  });

  it("clicking the active tab reports nothing", () => {
    render(<Page syncUrl={false} />);
    fireEvent.click(tab("Items"));
    expect(changes).toEqual([]);
  });

  it("arrows move with wrap-around and focus; only the active tab is in the tab order", () => {
    render(<Page syncUrl={false} />);
    const strip = screen.getByRole("tablist");
    tab("Items").focus();
    fireEvent.keyDown(strip, { key: "ArrowLeft" });
    expect(changes).toEqual(["files"]);
    expect(document.activeElement).toBe(tab("Files"));
    fireEvent.keyDown(strip, { key: "ArrowRight" });
    expect(changes).toEqual(["files", "items"]);
    expect(document.activeElement).toBe(tab("Items"));
    expect(screen.getAllByRole("tab").map((t) => t.tabIndex)).toEqual([0, -1, -1]);
  });

  it("Enter and Space switch to the focused tab", () => {
    const onTabChange = vi.fn();
    render(<Tabs tabs={TABS} activeTab="items" syncUrl={false} onTabChange={onTabChange}>{[]}</Tabs>);
    tab("Notes").focus();
    fireEvent.keyDown(screen.getByRole("tablist"), { key: "Enter" });
    fireEvent.keyDown(screen.getByRole("tablist"), { key: " " });
    expect(onTabChange.mock.calls).toEqual([["notes"], ["notes"]]);
  });

  it("kept-mounted panels stay in the page hidden; the others only while active", () => {
    render(<Page syncUrl={false} />);
    // items (kept by default) active, notes not kept, files kept (no child)
    expect(screen.getByText("items panel")).toBeTruthy();
    expect(screen.queryByText("notes panel")).toBeNull();
    fireEvent.click(tab("Notes"));
    expect(screen.getByText("items panel").closest("[role=tabpanel]")!.hasAttribute("hidden")).toBe(true);
    expect(screen.getByText("notes panel")).toBeTruthy();
    fireEvent.click(tab("Files"));
    expect(screen.queryByText("notes panel")).toBeNull();
  });
});
