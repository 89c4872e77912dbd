import { HashRouter } from "react-router";
import { ToastProvider } from "../notices/ToastProvider";
import { ConfirmProvider } from "../notices/ConfirmProvider";
import { ConnectionLostBanner } from "../notices/ConnectionLostBanner";
import { AuthProvider } from "../auth/AuthProvider";
import { GlobalDrawerProvider } from "../drawer/GlobalDrawer";
import { ReloadOnRestore } from "../data/reloadOnRestore";
import { AppShell } from "./AppShell";

/** The providers, outermost first, around the signed-in shell. */
export function App() {
  return (
    <HashRouter>
      <ToastProvider>
        <ConnectionLostBanner />
        <ReloadOnRestore />
        <ConfirmProvider>
          <AuthProvider>
            <GlobalDrawerProvider>
              <AppShell />
            </GlobalDrawerProvider>
          </AuthProvider>
        </ConfirmProvider>
      </ToastProvider>
    </HashRouter>
  );
}
