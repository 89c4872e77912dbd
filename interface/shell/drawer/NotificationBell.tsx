// The bell beside the top bar: the unread count, polled, and a drop-down of
// the newest notifications.
import { useCallback, useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Bell, CircleAlert, Info, TriangleAlert } from "lucide-react";
import { usePermissions } from "../permissions/usePermissions";
import {
  getRecentNotifications,
  getUnreadNotificationCount,
  markAllNotificationsRead,
  markNotificationRead,
  onNotificationStored,
  relativeAge,
  type NotificationRecord,
} from "./notifications";

export const BELL_POLL_MS = 30_000;

const severityIcon = { critical: CircleAlert, warning: TriangleAlert, info: Info } as const;

export function NotificationBell({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [count, setCount] = useState(0);
  const [hasMore, setHasMore] = useState(false);
  const [open, setOpen] = useState(false);
  const [items, setItems] = useState<NotificationRecord[]>([]);
  const box = useRef<HTMLDivElement>(null);
  const mayWrite = usePermissions().canAccess("notifications", "edit");

  const readCount = useCallback(async () => {
    try {
      const result = await getUnreadNotificationCount(userId);
      setCount(result.count);
      setHasMore(result.hasMore);
    } catch (error) {
      console.error("[NotificationBell] Failed to fetch unread count:", error);
    }
  }, [userId]);

  const readItems = useCallback(async () => {
    try {
      setItems(await getRecentNotifications(userId, 50));
    } catch (error) {
      console.error("[NotificationBell] Failed to fetch notifications:", error);
    }
  }, [userId]);

  useEffect(() => {
    void readCount();
    const timer = setInterval(() => void readCount(), BELL_POLL_MS);
    return () => clearInterval(timer);
  }, [readCount]);

  // What this page stores shows at once; the list too when it is open.
  useEffect(() => onNotificationStored(() => void Promise.all([readCount(), open ? readItems() : null])), [readCount, readItems, open]);

  useEffect(() => {
    if (!open) return;
    void readItems();
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && setOpen(false);
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, readItems]);

  const reloadBoth = () => void Promise.all([readCount(), readItems()]);

  const markOne = (item: NotificationRecord) => {
    if (item.isRead || !mayWrite) return;
    setItems((list) => list.map((n) => (n.id === item.id ? { ...n, isRead: true } : n)));
    setCount((c) => Math.max(0, c - 1));
    markNotificationRead(item.id, userId).catch((error) => {
      console.error("[NotificationBell] Failed to mark as read:", error);
      reloadBoth();
    });
  };

  const markAll = () => {
    setItems((list) => list.map((n) => ({ ...n, isRead: true })));
    setCount(0);
    setHasMore(false);
    markAllNotificationsRead(userId).catch((error) => {
      console.error("[NotificationBell] Failed to mark all as read:", error);
      reloadBoth();
    });
  };

  const now = new Date();
  return (
    <div className="notification-bell" ref={box}>
      <button
        type="button"
        className="btn"
        aria-label={t("notifications.bell")}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        data-testid="notification-bell"
      >
        <Bell size={16} aria-hidden="true" />
        {count > 0 && (
          <span className="bell-badge" data-testid="bell-badge">
            {hasMore ? "99+" : count}
          </span>
        )}
      </button>
      {open && (
        <div className="bell-dropdown" role="dialog" aria-label={t("notifications.title")}>
          <div className="row bell-dropdown-head">
            <strong>{t("notifications.title")}</strong>
            {count > 0 && mayWrite && (
              <button type="button" className="btn-link" onClick={markAll}>
                {t("notifications.markAllRead")}
              </button>
            )}
          </div>
          {items.length === 0 ? (
            <p className="muted">{t("notifications.empty")}</p>
          ) : (
            <ul className="bell-list">
              {items.map((n) => {
                const Icon = severityIcon[n.severity] ?? Info;
                return (
                  <li key={n.id}>
                    <button type="button" className={n.isRead ? "bell-item" : "bell-item is-unread"} onClick={() => markOne(n)}>
                      <Icon size={14} aria-hidden="true" className={`sev-${n.severity}`} />
                      <span className="bell-message">{n.message}</span>
                      <span className="muted bell-age">{relativeAge(n.timestamp, now)}</span>
                    </button>
                  </li>
                );
              })}
            </ul>
          )}
          <button
            type="button"
            className="btn bell-view-all"
            onClick={() => {
              setOpen(false);
              navigate("/notifications");
            }}
          >
            {t("notifications.viewAll")}
          </button>
        </div>
      )}
    </div>
  );
}
