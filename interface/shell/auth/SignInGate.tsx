import { useCallback, useEffect, useState } from "react";
import { listAccounts, type AccountSummary } from "./accounts";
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

/** What a signed-out user sees: first-time set-up, the profile picker or the password step. */
export function SignInGate() {
  const { setUser } = useAuth();
  const [state, setState] = useState<GateState>({ kind: "loading" });

  useEffect(() => {
    let live = true;
    listAccounts().then(
      (accounts) => live && setState(accounts.length ? { kind: "picker", accounts } : { kind: "first-time" }),
      (error) => {
        console.error("[SignInGate] accounts could not be read:", error);
        if (live) setState({ kind: "first-time", unverified: true });
      },
    );
    return () => {
      live = false;
    };
  }, []);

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
