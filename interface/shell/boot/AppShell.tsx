import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { useAuth } from "../auth/AuthProvider";
import { SignInGate } from "../auth/SignInGate";
import { useToast } from "../notices/ToastProvider";
import { useConfirm } from "../notices/ConfirmProvider";
import { GlobalDrawer } from "../drawer/GlobalDrawer";
import { needsFirstRunWizard } from "../../admin/firstRun";
import { useWebhookJobListener } from "../../system/useWebhookJobListener";
import { useUpdater } from "../../system/useUpdater";
import { useFirstPageSignal } from "./useFirstPageSignal";
import { AppRoutes } from "./AppRoutes";
import { ErrorBoundary } from "./ErrorBoundary";
import { pageRouteOf } from "./pageRoutes";
import { DrawerChannels, GlobalSearch, HomeLauncher, NotificationBell, Sidebar, TopBar, useKeyboardShortcuts } from "./slots";
import { useShellEffects } from "./useShellEffects";

/** The first start after installation opens the wizard, once per mount. */
function useFirstRunRedirect() {
  const navigate = useNavigate();
  const location = useLocation();
  const path = useRef(location.pathname);
  path.current = location.pathname;
  useEffect(() => {
    let live = true;
    void needsFirstRunWizard().then((needed) => {
      if (live && needed && path.current !== "/wizard") navigate("/wizard");
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

export function AppShell() {
  const { user } = useAuth();
  const toast = useToast();
  const { confirm } = useConfirm();
  const { t } = useTranslation();
  const navigate = useNavigate();
  const location = useLocation();
  const [homeFlag, setHomeFlag] = useState(true);

  useKeyboardShortcuts();
  useWebhookJobListener();
  useShellEffects(user?.id ?? null);
  useFirstRunRedirect();
  useFirstPageSignal();
  const updater = useUpdater({
    autoStart: user !== null,
    onUpdateAvailable: (info) => toast.notify(t("settings.updateAvailable", { version: info.version }), "info", 8_000),
    onDownloadComplete: async () => {
      const yes = await confirm({
        title: t("settings.updateReady"),
        message: t("settings.restartPrompt"),
        confirmText: t("settings.restart"),
      });
      if (yes) await updater.restart().catch((e) => toast.error(String(e instanceof Error ? e.message : e)));
    },
  });

  if (!user) return <SignInGate />;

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
