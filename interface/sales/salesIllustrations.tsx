// The empty-state drawings of the sales pages.
import { useId } from "react";

function Gradient({ id, to }: { id: string; to: string }) {
  return (
    <linearGradient id={id} x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stopColor="#f2b84a" />
      <stop offset="1" stopColor={to} />
    </linearGradient>
  );
}

/** A parcel outlined in a gradient. */
export function ParcelIllustration() {
  const id = useId();
  return (
    <svg width="96" height="96" viewBox="0 0 96 96" fill="none" aria-hidden="true">
      <defs><Gradient id={id} to="#5bc7c2" /></defs>
      <g stroke={`url(#${id})`} strokeWidth="3" strokeLinejoin="round">
        <path d="M48 14 82 30v36L48 82 14 66V30z" />
        <path d="M14 30l34 16 34-16M48 46v36M31 22l34 16" />
      </g>
    </svg>
  );
}

/** A receipt with a coin marked with the euro sign. */
export function ReceiptIllustration() {
  const id = useId();
  return (
    <svg width="96" height="96" viewBox="0 0 96 96" fill="none" aria-hidden="true">
      <defs><Gradient id={id} to="#a78bfa" /></defs>
      <g stroke={`url(#${id})`} strokeWidth="3" strokeLinejoin="round" strokeLinecap="round">
        <path d="M22 12h40v66l-6-4-7 4-7-4-7 4-7-4-6 4z" />
        <path d="M30 28h24M30 38h24M30 48h14" />
        <circle cx="66" cy="64" r="16" />
        <path d="M72 57a8 8 0 1 0 0 14M58 62h10M58 67h10" />
      </g>
    </svg>
  );
}
