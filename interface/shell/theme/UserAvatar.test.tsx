// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { generatedAvatarUrl } from "./avatarPicture";

const sources = new Map<string, string>();
vi.mock("./avatars", () => ({
  avatarImageSource: async (path: string) => {
    const src = sources.get(path);
    if (!src) throw new Error("unreadable");
    return src;
  },
}));
const { UserAvatar } = await import("./UserAvatar");
const { AppLogo, BrandMark } = await import("./Brand");

afterEach(cleanup);

const ala = { id: "ab", username: "ala", display_name: "Ala Łoś" };

describe("UserAvatar", () => {
  it("without a picture draws the initials badge, sized, with the display name as text", () => {
    render(<UserAvatar user={ala} size={32} />);
    const img = screen.getByRole("img", { name: "Ala Łoś" }) as HTMLImageElement;
    expect(img.getAttribute("src")).toBe(generatedAvatarUrl(ala));
    expect(img.style.width).toBe("32px");
    expect(img.style.borderRadius).toBe("50%");
  });

  it("shows a stored picture, falls back when it cannot be read, and follows a changed path", async () => {
    sources.set("/data/user-avatars/ab.png", "data:image/png;base64,AAAA");
    const { rerender } = render(<UserAvatar user={{ ...ala, avatar_path: "/data/user-avatars/ab.png" }} />);
    const img = () => screen.getByRole("img") as HTMLImageElement;
    await waitFor(() => expect(img().getAttribute("src")).toBe("data:image/png;base64,AAAA"));

    rerender(<UserAvatar user={{ ...ala, avatar_path: "/data/user-avatars/gone.png" }} />);
    expect(img().getAttribute("src")).toBe(generatedAvatarUrl(ala));
    await new Promise((r) => setTimeout(r, 0));
    expect(img().getAttribute("src")).toBe(generatedAvatarUrl(ala));

    // A renamed user without a picture gets new initials at once.
    rerender(<UserAvatar user={{ ...ala, display_name: null, avatar_path: null }} />);
    expect(img().getAttribute("alt")).toBe("ala");
    expect(img().getAttribute("src")).toBe(generatedAvatarUrl({ ...ala, display_name: null }));
  });
});

describe("brand images", () => {
  it.each([
    [36, 108],
    [13, 39], // 3 x 13
    [10.5, 32], // 31.5 rounds to 32
  ])("logo of height %s is %s wide", (size, width) => {
    render(<AppLogo size={size} />);
    const img = screen.getByAltText("Quorvane");
    expect(img.getAttribute("width")).toBe(String(width));
    expect(img.className).toBe("logo-lockup");
    expect(img.getAttribute("draggable")).toBe("false");
    cleanup();
  });

  it("BrandMark draws the logo for the lockup variant, else the icon", () => {
    render(<BrandMark variant="lockup" />);
    expect(screen.getByAltText("Quorvane").getAttribute("width")).toBe("102"); // 3 x 34
    cleanup();
    render(<BrandMark />);
    expect(screen.getByAltText("Quorvane").getAttribute("width")).toBe("34");
  });
});
