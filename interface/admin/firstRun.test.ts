import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { execute } from "../shell/data/db";
import { invoke } from "../shell/host";
import {
  FIRST_RUN_MARKER, completeWizard, deleteFirstRunMarker, getResumeStep, getWizardState, needsFirstRunWizard,
  openingStep, resetWizardState, saveStepCompletion, shownStepNumber, skipStep, writeFirstRunMarker,
} from "./firstRun";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
}, 30_000);
afterAll(async () => host?.stop());
beforeEach(() => resetWizardState());

type Action = ["next", number] | ["skip", number] | ["complete"] | ["reset"] | ["drop-row"] | ["set", number];

async function perform(action: Action) {
  switch (action[0]) {
    case "next": return saveStepCompletion(action[1]);
    case "skip": return skipStep(action[1]);
    case "complete": return completeWizard();
    case "reset": return resetWizardState();
    case "drop-row": return void (await execute("DELETE FROM wizard_state"));
    case "set": return void (await execute("UPDATE wizard_state SET current_step = ? WHERE id = 1", [action[1]]));
  }
}

describe("wizard state", () => {
  it.each([
    { name: "nothing done", actions: [] as Action[], resume: 0, opening: 0, skipped: [] as number[] },
    { name: "two steps done", actions: [["next", 0], ["next", 1]] as Action[], resume: 2, opening: 2, skipped: [] },
    { name: "a skip moves on and is kept once", actions: [["next", 2], ["skip", 3], ["skip", 3], ["next", 3]] as Action[], resume: 4, opening: 4, skipped: [3] },
    { name: "two different skips", actions: [["skip", 5], ["skip", 7]] as Action[], resume: 8, opening: 8, skipped: [5, 7] },
    { name: "completed starts again at 0", actions: [["next", 8], ["complete"]] as Action[], resume: 0, opening: 0, skipped: [] },
    { name: "the last step done is capped at 9", actions: [["next", 9]] as Action[], resume: 10, opening: 9, skipped: [] },
    { name: "a stored step past the end is capped", actions: [["set", 42]] as Action[], resume: 42, opening: 9, skipped: [] },
    { name: "reset after progress", actions: [["skip", 4], ["complete"], ["reset"]] as Action[], resume: 0, opening: 0, skipped: [] },
    { name: "no row resumes at 0", actions: [["drop-row"]] as Action[], resume: 0, opening: 0, skipped: null },
    { name: "a write remakes a lost row", actions: [["drop-row"], ["skip", 2]] as Action[], resume: 3, opening: 3, skipped: [2] },
  ])("$name", async ({ actions, resume, opening, skipped }) => {
    for (const action of actions) await perform(action);
    expect(await getResumeStep()).toBe(resume);
    expect(await openingStep()).toBe(opening);
    const state = await getWizardState();
    expect(state ? JSON.parse(state.skipped_steps) : null).toEqual(skipped);
  });

  it("stamps completion from the database clock and clears it on reset", async () => {
    await completeWizard();
    const done = await getWizardState();
    expect(done?.completed).toBe(1);
    expect(done?.completed_at).toMatch(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
    await resetWizardState();
    expect((await getWizardState())?.completed_at).toBeNull();
  });

  it.each([-1, 10, 1.5, Number.NaN])("refuses step index %s and writes nothing", async (index) => {
    await saveStepCompletion(3);
    await expect(saveStepCompletion(index)).rejects.toThrow(/No wizard step/);
    await expect(skipStep(index)).rejects.toThrow(/No wizard step/);
    expect(await getResumeStep()).toBe(4);
  });
});

describe("first-run marker", () => {
  it("is written as indented JSON, makes the wizard unnecessary, and its removal brings it back", async () => {
    const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
    const path = await invoke<string>("path|join", { paths: [dir, FIRST_RUN_MARKER] });
    expect(await needsFirstRunWizard()).toBe(true);
    await writeFirstRunMarker({ completedAt: "2026-03-01T10:00:00.000Z", version: "2.1.0", steps: [] });
    expect(await invoke<string>("fs|read_text_file", { path })).toBe(
      '{\n  "completedAt": "2026-03-01T10:00:00.000Z",\n  "version": "2.1.0",\n  "steps": []\n}',
    );
    expect(await needsFirstRunWizard()).toBe(false);
    await deleteFirstRunMarker();
    expect(await needsFirstRunWizard()).toBe(true);
    await expect(deleteFirstRunMarker()).resolves.toBeUndefined();
  });
});

describe("the step number shown", () => {
  it.each([
    // [index, the account step passes by itself, shown]
    [0, true, "1/9"],
    [1, true, "1/9"], // the passing step itself, shown for a moment, keeps the number before it
    [2, true, "2/9"], // the company step follows the language step without a gap
    [9, true, "9/9"],
    [0, false, "1/10"],
    [2, false, "3/10"],
    [9, false, "10/10"],
  ])("step %i (account step passes: %s) reads %s", (index, passes, shown) => {
    const { current, total } = shownStepNumber(index, passes);
    expect(`${current}/${total}`).toBe(shown);
  });
});
