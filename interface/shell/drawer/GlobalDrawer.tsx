// The global drawer beside the main area. Its channels (notifications,
// activity, notes) are drawn by the navigation issue; the shell only needs to
// open it on a channel and close it.
import { createContext, useContext, useMemo, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

export type DrawerChannel = "notifications" | "activity" | "notes";

export interface GlobalDrawerApi {
  isOpen: boolean;
  channel: DrawerChannel;
  open(channel: DrawerChannel): void;
  close(): void;
}

const DrawerContext = createContext<GlobalDrawerApi | null>(null);

export function GlobalDrawerProvider({ children }: { children: ReactNode }) {
  const [isOpen, setOpen] = useState(false);
  const [channel, setChannel] = useState<DrawerChannel>("notifications");
  const api = useMemo<GlobalDrawerApi>(
    () => ({
      isOpen,
      channel,
      open: (next) => {
        setChannel(next);
        setOpen(true);
      },
      close: () => setOpen(false),
    }),
    [isOpen, channel],
  );
  return <DrawerContext.Provider value={api}>{children}</DrawerContext.Provider>;
}

export function useGlobalDrawer(): GlobalDrawerApi {
  const api = useContext(DrawerContext);
  if (!api) throw new Error("useGlobalDrawer must be used within GlobalDrawerProvider");
  return api;
}

export function GlobalDrawer({ children }: { children?: ReactNode }) {
  const { isOpen, channel, close } = useGlobalDrawer();
  const { t } = useTranslation();
  if (!isOpen) return null;
  return (
    <aside className="global-drawer" data-testid="global-drawer" data-channel={channel}>
      <button type="button" className="btn" aria-label={t("common.close")} onClick={close}>
        ×
      </button>
      {children}
    </aside>
  );
}
