export interface DesktopSession {
  /** Variables to add to the host's environment (PATH, D-Bus address, runtime folder). */
  env: Record<string, string>;
  /** The calls made to the recording xdg-open, each as its list of arguments. */
  opened(): string[][];
  /** From now on xdg-open records its call and fails (true), or succeeds again (false). */
  failOpener(fail: boolean): void;
  stop(): Promise<void>;
}
export function startDesktopSession(
  dir: string,
  env: Record<string, string | undefined>,
  options?: { bus?: boolean; keyring?: boolean },
): Promise<DesktopSession>;
