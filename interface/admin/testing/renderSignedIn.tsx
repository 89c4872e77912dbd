// Test helper: a page drawn for a signed-in account, with the providers the shell gives it.
import type { ReactNode } from "react";
import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../../shell/auth/AuthProvider";
import { saveSession } from "../../shell/auth/session";
import { setLanguage, type Language } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { ConfirmProvider } from "../../shell/notices/ConfirmProvider";

export interface Account {
  id: string;
  username: string;
  role: string;
}

/** Stores the session (the provider checks it against `users`) and draws the page at the address. */
export function renderSignedIn(page: ReactNode, account: Account, options: { language?: Language; path?: string } = {}) {
  const language = options.language ?? "en";
  setLanguage(language);
  saveSession({ id: account.id, username: account.username, display_name: null, language, role: account.role, created_at: "" });
  return render(
    <MemoryRouter initialEntries={[options.path ?? "/"]}>
      <AuthProvider>
        <ToastProvider>
          <ConfirmProvider>{page}</ConfirmProvider>
        </ToastProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
}
