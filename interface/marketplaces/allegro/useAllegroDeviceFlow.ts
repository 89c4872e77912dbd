// The Allegro device sign-in as page state: the code shown, the waiting card,
// the error text, and the consent address when no browser could be opened.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useLatest } from "../../shell/components/useLatest";
import { useToast } from "../../shell/notices/ToastProvider";
import { pollAllegroToken, requestAllegroDeviceCode, type AllegroConfig, type AllegroDeviceCode, type AllegroTokens } from "../allegroClient";
import { openInBrowser } from "../openInBrowser";
import { errorText } from "../types";
import { AllegroDeviceAttempt, type DeviceOutcome } from "./deviceAttempt";

export interface AllegroDeviceFlow {
  device: AllegroDeviceCode | null;
  waiting: boolean;
  error: string | null;
  /** The consent address to show with a copy button, when no browser took it. */
  manualUrl: string | null;
  start(config: AllegroConfig): Promise<void>;
  cancel(): void;
  clearError(): void;
  reopen(): Promise<void>;
}

const credentialsRefused = (text: string) => text.includes("unauthorized_client") || text.includes("client_id");

/** `onTokens` stores a finished sign-in; the flow then drops the code and says connected. */
export function useAllegroDeviceFlow(onTokens: (config: AllegroConfig, tokens: AllegroTokens) => Promise<void>): AllegroDeviceFlow {
  const { t } = useTranslation();
  const toast = useToast();
  const store = useLatest(onTokens);
  const attempt = useRef<AllegroDeviceAttempt | null>(null);
  const [device, setDevice] = useState<AllegroDeviceCode | null>(null);
  const [waiting, setWaiting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [manualUrl, setManualUrl] = useState<string | null>(null);

  const stop = useCallback(() => {
    attempt.current?.stop();
    attempt.current = null;
    setWaiting(false);
  }, []);
  // Leaving the page ends the attempt; its late answers are dropped.
  useEffect(() => stop, [stop]);

  const open = useCallback(async (url: string) => {
    setManualUrl((await openInBrowser(url)) ? null : url);
  }, []);

  const start = useCallback(async (config: AllegroConfig) => {
    stop();
    setError(null);
    setDevice(null);
    setManualUrl(null);
    const answer = await requestAllegroDeviceCode(config);
    if (typeof answer === "string") {
      setError(answer);
      toast.error(t(credentialsRefused(answer) ? "allegro.invalidCredentials" : "allegro.deviceCodeFailed"));
      return;
    }
    const ended = (outcome: DeviceOutcome) => {
      if (attempt.current !== next) return;
      attempt.current = null;
      setWaiting(false);
      if (outcome.kind === "connected") {
        store.current(config, outcome.tokens).then(
          () => {
            setDevice(null);
            setManualUrl(null);
            toast.success(t("allegro.connected"));
          },
          (failure: unknown) => {
            setError(errorText(failure));
            toast.error(t("allegro.authFailed"));
          },
        );
      } else if (outcome.kind === "expired") {
        setDevice(null);
        setManualUrl(null);
        setError(t("allegro.deviceCodeExpired"));
        if (!outcome.byTimer) toast.error(t("allegro.deviceCodeExpired"));
      } else {
        setError(outcome.text);
        toast.error(t("allegro.authFailed"));
      }
    };
    const next = new AllegroDeviceAttempt(answer, (code) => pollAllegroToken(config, code), ended);
    attempt.current = next;
    setDevice(answer);
    next.start();
    setWaiting(true);
    await open(answer.verification_uri_complete);
  }, [open, stop, store, t, toast]);

  const cancel = useCallback(() => {
    stop();
    setDevice(null);
    setError(null);
    setManualUrl(null);
  }, [stop]);

  const reopen = useCallback(async () => {
    if (device) await open(device.verification_uri_complete);
  }, [device, open]);

  return { device, waiting, error, manualUrl, start, cancel, clearError: () => setError(null), reopen };
}
