// The shell's visual parts. These are the plain versions the shell starts
// with; the navigation issue replaces them (sidebar, top bar, home launcher,
// global search, notification bell, drawer channels, keyboard shortcuts)
// by re-exporting its own components under the same names here.
import { NavLink } from "react-router";
import { useTranslation } from "react-i18next";
import { useAuth } from "../auth/AuthProvider";
import { usePermissions } from "../permissions/usePermissions";
import { pageRoutes } from "./pageRoutes";

export function Sidebar() {
  const { t } = useTranslation();
  const { user, logout } = useAuth();
  const { canAccess } = usePermissions();
  return (
    <nav className="sidebar" aria-label="modules">
      <div className="sidebar-brand">{t("app.name")}</div>
      <ul>
        {pageRoutes
          .filter((r) => r.path !== "/wizard" && canAccess(r.moduleKey, "view"))
          .map((r) => (
            <li key={r.path}>
              <NavLink to={r.path} end>
                {t(r.titleKey)}
              </NavLink>
            </li>
          ))}
      </ul>
      <div className="sidebar-footer">
        <span data-testid="signed-in-user">{user?.display_name || user?.username}</span>
        <button type="button" className="btn" data-testid="sign-out" onClick={logout}>
          {t("auth.logout")}
        </button>
      </div>
    </nav>
  );
}

export function TopBar({ title, onHome }: { title: string; onHome?: () => void }) {
  return (
    <header className="top-bar">
      {onHome && (
        <button type="button" className="btn" title="Home (Esc)" aria-label="Home" onClick={onHome}>
          ⌂
        </button>
      )}
      <span className="top-bar-title">{title}</span>
    </header>
  );
}

export function HomeLauncher({ onNavigate }: { onNavigate: (path: string) => void }) {
  const { t } = useTranslation();
  const { canAccess } = usePermissions();
  return (
    <section className="home-launcher" data-testid="home-launcher">
      <h1>{t("app.name")}</h1>
      <p className="muted">{t("app.tagline")}</p>
      <div className="row">
        {pageRoutes
          .filter((r) => r.path !== "/wizard" && canAccess(r.moduleKey, "view"))
          .map((r) => (
            <button key={r.path} type="button" className="btn" onClick={() => onNavigate(r.path)}>
              {t(r.titleKey)}
            </button>
          ))}
      </div>
    </section>
  );
}

export function GlobalSearch() {
  return null;
}

export function NotificationBell(_props: { userId: string }) {
  return null;
}

export function DrawerChannels(_props: { userId: string }) {
  return null;
}

export function useKeyboardShortcuts(): void {}
