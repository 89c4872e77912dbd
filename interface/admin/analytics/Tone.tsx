import type { ReactNode } from "react";
import type { Tone as ToneName } from "./analyticsRules";

/** A figure in the colour of its verdict. */
export function Tone({ tone, children }: { tone: ToneName | "flat"; children: ReactNode }) {
  return <span className={`tone-${tone}`}>{children}</span>;
}
