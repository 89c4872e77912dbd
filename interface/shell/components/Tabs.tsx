import { Children, useEffect, useId, useRef, type ComponentType, type CSSProperties, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { addressPath, readTabParam, writeTabParam } from "./tabUrl";
import { useLatest } from "./useLatest";
import { AddressWatcher } from "./AddressWatcher";

export interface TabDefinition {
  id: string;
  label: ReactNode;
  icon?: ComponentType<{ size?: number | string; "aria-hidden"?: boolean | "true" | "false" }>;
  badge?: string | number;
  hidden?: boolean;
  keepMounted?: boolean;
}

export interface TabsProps {
  tabs: TabDefinition[];
  activeTab: string;
  onTabChange: (id: string) => void;
  accent?: string;
  size?: "md" | "sm";
  keepMounted?: boolean;
  syncUrl?: boolean;
  /** One child per visible tab, in order. */
  children?: ReactNode;
}

export function Tabs({
  tabs,
  activeTab,
  onTabChange,
  accent,
  size = "md",
  keepMounted = true,
  syncUrl = true,
  children,
}: TabsProps) {
  const { t } = useTranslation();
  const baseId = useId();
  const visible = tabs.filter((tab) => !tab.hidden);
  const buttons = useRef(new Map<string, HTMLButtonElement>());
  const mounted = useRef(false);
  // Children.forEach keeps empty slots (null, false), so positions stay aligned with the tabs.
  const panels: ReactNode[] = [];
  Children.forEach(children, (child) => panels.push(child));

  // The address names the tab at mount and whenever it changes afterwards (a link to another tab of
  // this page, Back): a named visible tab is shown, a name of no visible tab is replaced by the tab
  // shown. An address without the parameter stays as it is: the page's own address keeps its
  // breadcrumb until the user picks a tab. It names the tab the page opens on (what a reload of it
  // shows), so a plain link to the page shown, such as its sidebar entry, goes back to that tab.
  // An address of another page is not this strip's: the page shown before a link hears the link's
  // address change before it goes, and must not rewrite the tab the next page is opened on.
  const ownPath = useRef(addressPath());
  const openingTab = useRef(activeTab);
  const plainTab = () => (visible.some((tab) => tab.id === openingTab.current) ? openingTab.current : visible[0]?.id);
  const follow = useLatest((mounting: boolean) => {
    if (addressPath() !== ownPath.current) return;
    const requested = readTabParam();
    if (requested === null) {
      const plain = plainTab();
      if (!mounting && plain !== undefined && plain !== activeTab) onTabChange(plain);
      return;
    }
    if (requested !== activeTab && visible.some((tab) => tab.id === requested)) onTabChange(requested);
    else writeTabParam(activeTab);
  });

  useEffect(() => {
    if (!syncUrl) return;
    if (!mounted.current) {
      mounted.current = true;
      follow.current(true);
      return;
    }
    // A plain address already names the tab the page opens on.
    if (readTabParam() === null && activeTab === plainTab()) return;
    writeTabParam(activeTab);
    // Only a change of the active tab writes the address.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the handler and the visible tabs must not rewrite it
  }, [activeTab, syncUrl]);


  const select = (id: string) => {
    if (id !== activeTab) onTabChange(id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (visible.length === 0) return;
    const focusedId = visible.find((tab) => buttons.current.get(tab.id) === document.activeElement)?.id ?? activeTab;
    const index = Math.max(0, visible.findIndex((tab) => tab.id === focusedId));
    if (event.key === "ArrowRight" || event.key === "ArrowLeft") {
      event.preventDefault();
      const step = event.key === "ArrowRight" ? 1 : -1;
      const next = visible[(index + step + visible.length) % visible.length];
      select(next.id);
      buttons.current.get(next.id)?.focus();
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      select(focusedId);
    }
  };

  const iconSize = size === "sm" ? 14 : 16;
  const style = accent ? ({ "--neon-tab-accent": accent } as CSSProperties) : undefined;
  return (
    <div className={`tabs tabs-${size}`} style={style}>
      {syncUrl && <AddressWatcher onChange={() => follow.current(false)} />}
      <div role="tablist" aria-label={t("common.tabs")} className="tabs-strip" onKeyDown={onKeyDown}>
        {visible.map((tab) => {
          const active = tab.id === activeTab;
          const Icon = tab.icon;
          const hasBadge = tab.badge !== undefined && tab.badge !== null && tab.badge !== "";
          return (
            <button
              key={tab.id}
              ref={(el) => {
                if (el) buttons.current.set(tab.id, el);
                else buttons.current.delete(tab.id);
              }}
              type="button"
              role="tab"
              id={`${baseId}-tab-${tab.id}`}
              aria-selected={active}
              aria-controls={`${baseId}-panel-${tab.id}`}
              tabIndex={active ? 0 : -1}
              className={active ? "tab tab--active" : "tab"}
              onClick={() => select(tab.id)}
            >
              {Icon && <Icon size={iconSize} aria-hidden="true" />}
              <span className="tab-label">{tab.label}</span>
              {hasBadge && <span className="tab-badge">{tab.badge}</span>}
            </button>
          );
        })}
      </div>
      {visible.map((tab, i) => {
        const active = tab.id === activeTab;
        const keep = tab.keepMounted ?? keepMounted;
        if (!active && !keep) return null;
        return (
          <div
            key={tab.id}
            role="tabpanel"
            id={`${baseId}-panel-${tab.id}`}
            aria-labelledby={`${baseId}-tab-${tab.id}`}
            hidden={!active}
            className="tab-panel"
          >
            {panels[i]}
          </div>
        );
      })}
    </div>
  );
}

