import { useCallback, useEffect, useState } from "react";
import { useLatest } from "../components/useLatest";
import type { AccountSummary } from "./accounts";
import { earlyAccounts, readAccounts, type AccountsAnswer } from "./accountList";
import { useAuth } from "./AuthProvider";
import { FirstTimeSetup } from "./FirstTimeSetup";
import { PasswordStep } from "./PasswordStep";
import { ProfilePicker } from "./ProfilePicker";
import { LAST_PROFILE_KEY, type SessionUser } from "./session";

type GateState =
  | { kind: "loading" }
  | { kind: "first-time"; unverified?: boolean }
  | { kind: "picker"; accounts: AccountSummary[] }
  | { kind: "password"; accounts: AccountSummary[]; account: AccountSummary };

/** The screen the account list leads to; an unread list offers the set-up only after a second look. */
function gateFor(answer: AccountsAnswer): GateState {
  if (!answer.ok) return { kind: "first-time", unverified: true };
  return answer.accounts.length ? { kind: "picker", accounts: answer.accounts } : { kind: "first-time" };
}

/**
 * What a signed-out user sees: first-time set-up, the profile picker or the password step.
 * `onScreenDrawn` is called once, after the frame that shows its first screen.
 */
export function SignInGate({ onScreenDrawn }: { onScreenDrawn?: () => void } = {}) {
  const { setUser } = useAuth();
  // The page's own read of the accounts, when it has already answered, draws the first screen at once.
  const [state, setState] = useState<GateState>(() => {
    const settled = earlyAccounts()?.settled;
    return settled ? gateFor(settled) : { kind: "loading" };
  });

  useEffect(() => {
    if (state.kind !== "loading") return;
    let live = true;
    void (earlyAccounts() ?? readAccounts()).answer.then((answer) => {
      if (!answer.ok) console.error("[SignInGate] accounts could not be read:", answer.error);
      if (live) setState(gateFor(answer));
    });
    return () => {
      live = false;
    };
    // Read once per mount: later states come from the screens themselves.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const shown = state.kind !== "loading";
  const drawnCallback = useLatest(onScreenDrawn);
  useEffect(() => {
    if (!shown) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => drawnCallback.current?.(), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [shown, drawnCallback]);

  const back = useCallback(
    () => setState((s) => (s.kind === "password" ? { kind: "picker", accounts: s.accounts } : s)),
    [],
  );

  const signedIn = (user: SessionUser, viaPassword: boolean) => {
    if (viaPassword) localStorage.setItem(LAST_PROFILE_KEY, user.id);
    setUser(user);
  };

  let body: React.ReactNode = null;
  if (state.kind === "first-time")
    body = (
      <FirstTimeSetup
        onCreated={(user) => signedIn(user, false)}
        onAccountsFound={state.unverified ? (accounts) => setState({ kind: "picker", accounts }) : undefined}
      />
    );
  if (state.kind === "picker")
    body = (
      <ProfilePicker
        accounts={state.accounts}
        lastProfileId={localStorage.getItem(LAST_PROFILE_KEY)}
        onChoose={(account) => setState({ kind: "password", accounts: state.accounts, account })}
      />
    );
  if (state.kind === "password")
    body = (
      <PasswordStep
        key={state.account.id}
        account={state.account}
        onSignedIn={(user) => signedIn(user, true)}
        onBack={back}
      />
    );
  return (
    <div className="sign-in-gate" data-state={state.kind}>
      {body}
    </div>
  );
}
