// What a signed-in user sees around the pages: the home launcher on "/" until a module is
// chosen, then the module area with its top bar, the routes and the drawers. Loaded apart from
// the sign-in screens, so that the first of them is drawn without this code.
import { useLocation, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import type { SessionUser } from "../auth/session";
import { GlobalDrawer } from "../drawer/GlobalDrawer";
import { AppRoutes } from "./AppRoutes";
import { ErrorBoundary } from "./ErrorBoundary";
import { pageRouteOf } from "./pageRoutes";
import { DrawerChannels, GlobalSearch, HomeLauncher, NotificationBell, Sidebar, TopBar } from "./slots";

export interface SignedInShellProps {
  user: SessionUser;
  /** Whether "/" shows the launcher; kept by the shell, so that it outlives a sign-out. */
  homeFlag: boolean;
  setHomeFlag(value: boolean): void;
}

export default function SignedInShell({ user, homeFlag, setHomeFlag }: SignedInShellProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();

  const goHome = () => {
    setHomeFlag(true);
    navigate("/");
  };
  const path = location.pathname;
  if (homeFlag && (path === "/" || path === "/home")) {
    return (
      <div className="app-shell layout-home">
        <GlobalSearch />
        <Sidebar />
        <main className="app-main">
          <HomeLauncher
            onNavigate={(to, module) => {
              // A module chosen here opens its page, the dashboard on "/" too; the top bar's home action brings the launcher back.
              setHomeFlag(false);
              navigate(to, { state: { module } });
            }}
          />
        </main>
        <GlobalDrawer>
          <DrawerChannels userId={user.id} />
        </GlobalDrawer>
      </div>
    );
  }

  const current = pageRouteOf(path);
  const title = current ? t(current.titleKey) : t("app.name");
  return (
    <div className="app-shell layout-module">
      <GlobalSearch />
      <Sidebar page={current?.moduleKey} />
      <main className="app-main">
        <TopBar title={title} onHome={goHome} />
        <NotificationBell userId={user.id} />
        <div className="module-content">
          <ErrorBoundary resetKey={path}>
            <AppRoutes />
          </ErrorBoundary>
        </div>
      </main>
      <GlobalDrawer>
        <DrawerChannels userId={user.id} />
      </GlobalDrawer>
    </div>
  );
}
