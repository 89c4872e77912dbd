// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initTheme, resetThemeForTests, THEME_STORAGE_KEY, useTheme } from "./theme";

beforeEach(() => {
  localStorage.clear();
  document.body.className = "";
  resetThemeForTests();
});
afterEach(cleanup);

// Two independent places that switch the theme, as the user menu and the
// sidebar footer do.
function Switch({ label }: { label: string }) {
  const { theme, toggle } = useTheme();
  return (
    <button type="button" onClick={toggle}>
      {label}:{theme}
    </button>
  );
}

describe("theme value", () => {
  it.each([
    [null, "dark"],
    ["light", "light"],
    ["dark", "dark"],
    ["sepia", "dark"],
  ])("stored %s starts %s", (stored, expected) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    expect(initTheme()).toBe(expected);
    expect(document.body.classList.contains(`theme-${expected}`)).toBe(true);
    expect(document.body.classList.contains(expected === "dark" ? "theme-light" : "theme-dark")).toBe(false);
  });

  it("both switches act on the one value, with classes and storage following", () => {
    initTheme();
    render(
      <>
        <Switch label="menu" />
        <Switch label="sidebar" />
      </>,
    );
    fireEvent.click(screen.getByText("menu:dark"));
    expect(screen.getByText("sidebar:light")).toBeTruthy();
    expect(document.body.className).toBe("theme-light");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");

    fireEvent.click(screen.getByText("sidebar:light"));
    expect(screen.getByText("menu:dark")).toBeTruthy();
    expect(document.body.className).toBe("theme-dark");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("dark");
  });

  it("the first component that asks applies the stored theme without a separate start-up call", () => {
    localStorage.setItem(THEME_STORAGE_KEY, "light");
    render(<Switch label="menu" />);
    expect(screen.getByText("menu:light")).toBeTruthy();
    expect(document.body.className).toBe("theme-light");
  });

  it("setTheme of an unknown value falls back to dark", () => {
    function Setter() {
      const { theme, setTheme } = useTheme();
      return (
        <button type="button" onClick={() => setTheme("purple" as never)}>
          now:{theme}
        </button>
      );
    }
    localStorage.setItem(THEME_STORAGE_KEY, "light");
    initTheme();
    render(<Setter />);
    fireEvent.click(screen.getByText("now:light"));
    expect(screen.getByText("now:dark")).toBeTruthy();
  });
});

describe("design tokens", () => {
  const css = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "tokens.css"), "utf8");
  const rule = (selector: string) => {
    const start = css.indexOf(`${selector} {`);
    const body = css.slice(start, css.indexOf("\n}", start));
    return new Map([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
  };
  const dark = rule(":root");
  const light = rule("body.theme-light");

  it.each([
    ["--bg", "#0a0e14", "#f6f8fc"],
    ["--text", "#f0f2f7", "#0f1729"],
    ["--text-muted", "#8a95a8", "#475569"],
    ["--accent", "#f2b84a", "#c87f0a"],
    ["--accent-hover", "#ffc961", "#a86a05"],
    ["--danger", "#ff7a8d", "#c0344b"],
    ["--info", "#7ba8ff", "#2563eb"],
    ["--neon-gold", "#ffaa00", "#d97706"],
    ["--sys-production", "#f59e0b", "#d97706"],
    ["--sys-admin", "#6366f1", "#4f46e5"],
  ])("%s is %s dark and %s light", (token, darkValue, lightValue) => {
    expect(dark.get(token)).toBe(darkValue);
    expect(light.get(token)).toBe(lightValue);
  });

  it.each([
    ["--radius", "16px"], ["--radius-xl", "28px"], ["--space-1", "4px"], ["--space-8", "32px"],
    ["--font-base", "13.5px"], ["--glass-blur", "20px"], ["--glass-blur-heavy", "40px"],
    ["--z-modal-backdrop", "99"], ["--z-modal", "100"], ["--z-toast", "1000"], ["--mp-olx", "#003c69"],
  ])("shared token %s = %s, not overridden by the light theme", (token, value) => {
    expect(dark.get(token)).toBe(value);
    expect(light.has(token)).toBe(false);
  });

  it("the light rule only overrides tokens that exist in the dark rule", () => {
    const unknown = [...light.keys()].filter((k) => !dark.has(k));
    expect(unknown).toEqual([]);
  });

  it("animations stop under a reduced-motion preference", () => {
    expect(css).toMatch(/@media \(prefers-reduced-motion: reduce\)[^}]*animation-duration/);
  });
});
