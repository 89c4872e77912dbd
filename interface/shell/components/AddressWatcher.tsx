// Tells its owner each time the address changes after mount: Back and Forward,
// a hash changed by hand, and a link's move through the router (which fires no
// window event). A page that shows what the address names follows it with this.
import { useEffect, useRef } from "react";
import { useInRouterContext, useLocation } from "react-router";
import { useLatest } from "./useLatest";

export function AddressWatcher({ onChange }: { onChange(): void }) {
  const report = useLatest(onChange);
  useEffect(() => {
    const onAddress = () => report.current();
    window.addEventListener("popstate", onAddress);
    window.addEventListener("hashchange", onAddress);
    return () => {
      window.removeEventListener("popstate", onAddress);
      window.removeEventListener("hashchange", onAddress);
    };
  }, [report]);
  return useInRouterContext() ? <RouterAddress report={report} /> : null;
}

function RouterAddress({ report }: { report: { current: () => void } }) {
  const { key } = useLocation();
  const seen = useRef(key);
  useEffect(() => {
    if (key === seen.current) return;
    seen.current = key;
    report.current();
  }, [key, report]);
  return null;
}
