import { useEffect, useState } from "react";
import { countQueuedKsefInvoices } from "./ksefStatus";

export const KSEF_QUEUE_POLL_MS = 30_000;

/** An amber pill with the number of queued invoices; nothing while the queue is empty. */
export function KsefQueueIndicator({ userId }: { userId: string }) {
  const [count, setCount] = useState(0);
  useEffect(() => {
    let live = true;
    const read = () =>
      countQueuedKsefInvoices(userId).then(
        (n) => live && setCount(n),
        (error) => console.warn("[KsefQueueIndicator] Failed to fetch queued count:", error),
      );
    void read();
    const timer = setInterval(read, KSEF_QUEUE_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [userId]);
  if (count <= 0) return null;
  return (
    <span className="ksef-queue-pill" title={`${count} faktur w kolejce KSeF`} data-testid="ksef-queue">
      {count > 99 ? "99+" : count}
    </span>
  );
}
