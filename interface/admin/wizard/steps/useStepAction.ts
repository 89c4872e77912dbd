import { useState } from "react";

/**
 * The next action of a step: runs its save, shows the problem it answers (or
 * the text of a thrown failure) and moves on only when there is none.
 */
export function useStepAction(onNext: () => void) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (save: () => Promise<string | null | undefined | void>) => {
    setBusy(true);
    setError(null);
    try {
      const problem = await save();
      if (problem) setError(problem);
      else onNext();
    } catch (e) {
      setError(String(e instanceof Error ? e.message : e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
