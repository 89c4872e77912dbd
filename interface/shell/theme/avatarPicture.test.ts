import { describe, expect, it } from "vitest";
import { AVATAR_PALETTE, avatarColour, avatarInitials, generatedAvatarUrl } from "./avatarPicture";

const decode = (url: string) => {
  const b64 = url.replace(/^data:image\/svg\+xml;base64,/, "");
  return new TextDecoder().decode(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
};

describe("avatar initials", () => {
  it.each([
    [{ username: "jan", display_name: "Jan Kowalski" }, "JK"],
    [{ username: "lukasz", display_name: "Łukasz Ślązak" }, "ŁŚ"],
    [{ username: "x", display_name: "żaneta łęcka" }, "ŻŁ"],
    [{ username: "x", display_name: "Anna Maria Nowak" }, "AM"], // only the first two words
    [{ username: "admin", display_name: null }, "A"],
    [{ username: "admin", display_name: "   " }, "A"],
    [{ username: "", display_name: "" }, "?"],
  ])("%o -> %s", (user, expected) => expect(avatarInitials(user)).toBe(expected));
});

describe("badge colour from the user id", () => {
  it.each([
    ["a", 1], // h = 97; 97 mod 6 = 1
    ["ab", 3], // h = 97*31 + 98 = 3105; 3105 mod 6 = 3
    ["3f1c2a9e-7b41-4d3a-9c55-0e8f6a2b1d47", 2], // wraps past 2^31 several times
    ["zzzzzzzzzz", 4], // ends negative (-1580979136): |h| mod 6 = 4
  ])("%s -> palette[%i]", (id, index) => expect(avatarColour(id)).toBe(AVATAR_PALETTE[index]));

  it("the same id always gives the same colour", () => {
    const id = "0c8b3f5e-1d2a-4e6b-8f9c-7a5d3b1e2f40";
    expect(new Set(Array.from({ length: 5 }, () => avatarColour(id))).size).toBe(1);
  });
});

describe("generated picture", () => {
  it("carries initials outside Latin-1 in UTF-8, with the colour and the fixed geometry", () => {
    const url = generatedAvatarUrl({ id: "ab", username: "l", display_name: "Łucja Ćwik" });
    expect(url.startsWith("data:image/svg+xml;base64,")).toBe(true);
    const svg = decode(url);
    expect(svg).toContain(">ŁĆ</text>");
    expect(svg).toContain(`fill="${AVATAR_PALETTE[3]}"`);
    expect(svg).toContain('viewBox="0 0 96 96"');
    expect(svg).toContain('rx="48"');
    expect(svg).toMatch(/font-size="36" font-weight="600"/);
  });

  it("escapes markup characters of a name", () => {
    const svg = decode(generatedAvatarUrl({ id: "a", username: "<b", display_name: null }));
    expect(svg).toContain(">&#60;</text>");
  });
});
