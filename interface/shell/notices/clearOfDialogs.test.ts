// Where the notices stand beside an open dialog: the room to its right, else above its buttons.
import { describe, expect, it } from "vitest";
import { stackPlace } from "./clearOfDialogs";

describe("the notices beside an open dialog", () => {
  it.each([
    ["no dialog: where they rest", { width: 1440, height: 900 }, null, { maxWidth: null, bottom: null }],
    ["a large dialog at 1440 x 900: narrowed to the room on its right", { width: 1440, height: 900 }, { right: 1100, footerTop: 820 }, { maxWidth: 308, bottom: null }],
    ["at 1024 x 700 the room is too narrow: above the footer", { width: 1024, height: 700 }, { right: 892, footerTop: 630 }, { maxWidth: null, bottom: 86 }],
    ["a footer below the window's edge: never under the edge", { width: 800, height: 600 }, { right: 790, footerTop: 640 }, { maxWidth: null, bottom: 16 }],
  ] as const)("%s", (_name, window, dialog, place) => {
    expect(stackPlace(window, dialog)).toEqual(place);
  });
});
