// A host for updater tests: the update commands answer from a table (and are
// recorded); database, path, file and identity calls go to a real headless host.
import { HostClient, setHostClient, type HostMessage, type Transport } from "../../shell/host";
import { resetDbForTests } from "../../shell/data/db";
import type { HeadlessHost } from "../../shell/testing/headlessHost";

export type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

/** `writes`, when given, collects the text of every statement that may write ("sql|execute"). */
export function fakeUpdateHost(real: HeadlessHost, answers: Answers, writes?: string[]): string[] {
  const calls: string[] = [];
  let deliver: (m: HostMessage) => void = () => {};
  const transport: Transport = {
    send(text) {
      const { id, cmd, args } = JSON.parse(text) as { id: number; cmd: string; args: Record<string, unknown> };
      const own = answers[cmd];
      if (cmd === "sql|execute") writes?.push(String(args.query));
      if (!own && /^(sql|path|fs|app)\|/.test(cmd)) {
        real.client.invoke(cmd, args).then(
          (ok) => deliver({ id, ok }),
          (e: Error) => deliver({ id, err: e.message }),
        );
        return;
      }
      calls.push(cmd);
      queueMicrotask(() => {
        try {
          deliver({ id, ok: (own ?? (() => null))(args) });
        } catch (e) {
          deliver({ id, err: e instanceof Error ? e.message : String(e) });
        }
      });
    },
    onMessage: (h) => (deliver = h),
    onClose: () => {},
    close: () => {},
  };
  setHostClient(new HostClient(transport));
  resetDbForTests();
  return calls;
}
