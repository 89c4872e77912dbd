// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { initI18n } from "../../shell/i18n";
import { emptyResult } from "../agents";
import { AgentResultView } from "./AgentResultView";

beforeAll(() => {
  initI18n("en");
});
afterEach(() => cleanup());

describe("the result of an optimisation run", () => {
  it.each([
    [1677.258516666666765, "27:57"],
    [59.6, "1:00"],
    [120, "2:00"],
  ])("a makespan of %d minutes reads %s, hours and whole minutes", (makespan, shown) => {
    const result = emptyResult("run", "2026-04-01T08:00:00.000Z");
    render(<AgentResultView result={{ ...result, schedule: { ...result.schedule, makespan } }} />);
    expect(screen.getByText("Makespan").nextSibling?.textContent).toBe(shown);
  });
});
