import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { LoadingScreen, useAuth } from "../auth/AuthProvider";
import { loadSession } from "../auth/session";
import { SignInGate } from "../auth/SignInGate";
import { useToast } from "../notices/ToastProvider";
import { useConfirm } from "../notices/ConfirmProvider";
import { lazyComponent } from "../components/lazyComponent";
import { useKeyboardShortcuts } from "../nav/useKeyboardShortcuts";
import { needsFirstRunWizard } from "../../admin/firstRun";
import { useWebhookJobListener } from "../../system/useWebhookJobListener";
import { useUpdater } from "../../system/useUpdater";
import { useFirstPageSignal } from "./useFirstPageSignal";
import { useShellEffects } from "./useShellEffects";

// The signed-in shell is fetched at once for a stored session; otherwise once the first sign-in
// screen has been drawn, so that a sign-in finds it there.
const SignedInShell = lazyComponent(() => import("./SignedInShell"), <LoadingScreen />);
// A failed fetch is heard again, and shown, when the shell is drawn.
const preloadSignedInShell = () => void SignedInShell.preload().catch(() => {});
if (typeof localStorage !== "undefined" && loadSession() !== null) preloadSignedInShell();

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

  if (!user) return <SignInGate onScreenDrawn={preloadSignedInShell} />;
  return <SignedInShell user={user} homeFlag={homeFlag} setHomeFlag={setHomeFlag} />;
}
