// The sidebar's remembered layout: collapsed or not, the recent group open or
// not, and which systems are folded. Storage failures leave the defaults.
import { useCallback, useState } from "react";

export const SIDEBAR_KEY = "quorvane:sidebar";
export const SIDEBAR_RECENT_KEY = "quorvane:sidebar:recent";
export const SIDEBAR_EXPANDED_KEY = "quorvane:sidebar:expanded";

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Ignored: the choice holds for this session.
  }
}

function readExpanded(): Record<string, boolean> {
  try {
    const value = JSON.parse(read(SIDEBAR_EXPANDED_KEY) ?? "{}");
    return value && typeof value === "object" && !Array.isArray(value) ? value : {};
  } catch {
    return {};
  }
}

export function useSidebarState() {
  const [collapsed, setCollapsed] = useState(() => read(SIDEBAR_KEY) === "collapsed");
  const [recentOpen, setRecentOpen] = useState(() => read(SIDEBAR_RECENT_KEY) === "true");
  const [expanded, setExpanded] = useState<Record<string, boolean>>(readExpanded);

  const toggleCollapsed = useCallback(() => {
    setCollapsed((prev) => {
      write(SIDEBAR_KEY, prev ? "expanded" : "collapsed");
      return !prev;
    });
  }, []);
  const toggleRecent = useCallback(() => {
    setRecentOpen((prev) => {
      write(SIDEBAR_RECENT_KEY, prev ? "false" : "true");
      return !prev;
    });
  }, []);
  const isExpanded = useCallback((systemId: string) => expanded[systemId] !== false, [expanded]);
  const toggleSystem = useCallback((systemId: string) => {
    setExpanded((prev) => {
      const next = { ...prev, [systemId]: prev[systemId] === false };
      write(SIDEBAR_EXPANDED_KEY, JSON.stringify(next));
      return next;
    });
  }, []);
  return { collapsed, toggleCollapsed, recentOpen, toggleRecent, isExpanded, toggleSystem };
}
