// The global drawer at the right edge of every signed-in screen: notifications,
// the activity log and notes. It remembers whether it was open.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Activity, Bell, StickyNote, X } from "lucide-react";
import "./drawer.css";

export type DrawerChannel = "notifications" | "activity" | "notes";

export const DRAWER_OPEN_KEY = "quorvane:global-drawer-open";

/** The channels in tab order, each with the key of its label. */
export const drawerChannels: { id: DrawerChannel; labelKey: string; Icon: typeof Bell }[] = [
  { id: "notifications", labelKey: "notifications.title", Icon: Bell },
  { id: "activity", labelKey: "auditLogPage.activity", Icon: Activity },
  { id: "notes", labelKey: "notes.title", Icon: StickyNote },
];

export interface GlobalDrawerApi {
  isOpen: boolean;
  channel: DrawerChannel;
  /** Opens the drawer, switching to `channel` first when one is given. */
  open(channel?: DrawerChannel): void;
  close(): void;
  toggle(): void;
  setChannel(channel: DrawerChannel): void;
}

const DrawerContext = createContext<GlobalDrawerApi | null>(null);

function storedOpen(): boolean {
  try {
    return localStorage.getItem(DRAWER_OPEN_KEY) === "true";
  } catch {
    return false;
  }
}

/** Whether a key press is the drawer's chord, Ctrl+Shift+N (Cmd+Shift+N). */
export function isDrawerChord(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && e.shiftKey && e.key.toLowerCase() === "n";
}

export function GlobalDrawerProvider({ children }: { children: ReactNode }) {
  const [isOpen, setOpen] = useState(storedOpen);
  const [channel, setChannel] = useState<DrawerChannel>("notifications");

  useEffect(() => {
    try {
      localStorage.setItem(DRAWER_OPEN_KEY, isOpen ? "true" : "false");
    } catch {
      // Ignored: only the memory of the drawer is lost.
    }
  }, [isOpen]);

  const toggle = useCallback(() => setOpen((v) => !v), []);
  // Listening from the commit on: the chord works as soon as the drawer is drawn.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!isDrawerChord(e)) return;
      e.preventDefault();
      toggle();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [toggle]);

  const api = useMemo<GlobalDrawerApi>(
    () => ({
      isOpen,
      channel,
      open: (next) => {
        if (next) setChannel(next);
        setOpen(true);
      },
      close: () => setOpen(false),
      toggle,
      setChannel,
    }),
    [isOpen, channel, toggle],
  );
  return <DrawerContext.Provider value={api}>{children}</DrawerContext.Provider>;
}

export function useGlobalDrawer(): GlobalDrawerApi {
  const api = useContext(DrawerContext);
  if (!api) throw new Error("useGlobalDrawer must be used within GlobalDrawerProvider");
  return api;
}

/** The panel with its close button; the shell puts the channels (and their tab strip) inside it. */
export function GlobalDrawer({ children }: { children?: ReactNode }) {
  const { t } = useTranslation();
  const { isOpen, channel, close } = useGlobalDrawer();
  const closeLabel = t("common.closePanel");
  return (
    <aside
      className={`global-drawer${isOpen ? " global-drawer--open" : ""}`}
      data-testid="global-drawer"
      data-channel={channel}
      aria-hidden={!isOpen}
      hidden={!isOpen}
    >
      <button type="button" className="btn global-drawer-close" aria-label={closeLabel} title={closeLabel} onClick={close}>
        <X size={14} aria-hidden="true" />
      </button>
      <div className="global-drawer-body">{children}</div>
    </aside>
  );
}
