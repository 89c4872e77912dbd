// The bar above every page: home, breadcrumb or title, the search button and
// the user menu.
import { useEffect, useRef, useState, type RefObject } from "react";
import { useLocation } from "react-router";
import { useTranslation } from "react-i18next";
import { ChevronRight, House, LogOut, Moon, Search, Sun } from "lucide-react";
import { useAuth } from "../auth/AuthProvider";
import { moduleForPath } from "./moduleCatalog";
import { useLanguageCycle } from "./languageCycle";
import { UserAvatar, useTheme } from "../theme";
import { initialsOf } from "../auth/Avatar";

export const SCROLLED_AFTER_PX = 8;

/** Sends the chord that opens the global search. */
export function openGlobalSearch(): void {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "k", code: "KeyK", ctrlKey: true, bubbles: true, cancelable: true }));
}

/**
 * The system and module named in the breadcrumb: the first catalog module whose route is
 * the path, whichever entry led there. Home and any path with a query have none (the title
 * shows).
 */
export function breadcrumbFor(pathname: string, search: string) {
  if (pathname === "/" || pathname === "/home" || search !== "") return undefined;
  return moduleForPath(pathname);
}

function useScrolledSibling(bar: RefObject<HTMLElement | null>): boolean {
  const [scrolled, setScrolled] = useState(false);
  useEffect(() => {
    const content = bar.current?.parentElement?.querySelector<HTMLElement>(":scope > .module-content");
    if (!content) return;
    const onScroll = () => setScrolled(content.scrollTop > SCROLLED_AFTER_PX);
    onScroll();
    content.addEventListener("scroll", onScroll, { passive: true });
    return () => content.removeEventListener("scroll", onScroll);
  }, [bar]);
  return scrolled;
}

function UserMenu() {
  const { t } = useTranslation();
  const { user, logout } = useAuth();
  const { theme, toggle: toggleTheme } = useTheme();
  const language = useLanguageCycle();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [open]);
  const name = user?.display_name || user?.username || "";
  return (
    <div className="user-menu" ref={box}>
      <button type="button" className="user-menu-button" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {user ? (
          <UserAvatar user={user} size={32} />
        ) : (
          <span className="account-avatar" aria-hidden="true" style={{ width: 32, height: 32, lineHeight: "32px" }}>
            {initialsOf(name)}
          </span>
        )}
        <span translate="no">{name}</span>
      </button>
      {open && (
        <div className="user-menu-list" role="menu">
          <button type="button" role="menuitem" onClick={toggleTheme}>
            {theme === "dark" ? <Sun size={14} aria-hidden="true" /> : <Moon size={14} aria-hidden="true" />}{" "}
            {theme === "dark" ? t("sidebar.lightTheme") : t("sidebar.darkTheme")}
          </button>
          <button type="button" role="menuitem" onClick={language.cycle} title={t("sidebar.language")}>
            {language.code.toUpperCase()}
          </button>
          <button type="button" role="menuitem" onClick={logout}>
            <LogOut size={14} aria-hidden="true" /> {t("auth.logout")}
          </button>
        </div>
      )}
    </div>
  );
}

export function TopBar({ title, onHome }: { title: string; onHome?: () => void }) {
  const { t } = useTranslation();
  const { pathname, search } = useLocation();
  const bar = useRef<HTMLElement>(null);
  const scrolled = useScrolledSibling(bar);
  const crumb = breadcrumbFor(pathname, search);
  return (
    <header ref={bar} className={`top-bar${scrolled ? " is-scrolled" : ""}`} data-testid="top-bar">
      <div className="top-bar-left">
        {onHome && (
          <button type="button" className="btn" title={t("common.homeShortcut")} aria-label={t("common.home")} onClick={onHome}>
            <House size={16} aria-hidden="true" />
          </button>
        )}
        {crumb ? (
          <nav className="breadcrumb" aria-label={t("common.breadcrumb")} data-testid="breadcrumb">
            <button type="button" className="btn-link" onClick={onHome}>
              {t("common.home")}
            </button>
            <ChevronRight size={14} aria-hidden="true" />
            <span title={t(crumb.system.i18nKey)}>{t(crumb.system.i18nKey)}</span>
            <ChevronRight size={14} aria-hidden="true" />
            <span aria-current="page" title={t(crumb.module.i18nKey)}>
              {t(crumb.module.i18nKey)}
            </span>
          </nav>
        ) : (
          <span className="top-bar-title" title={title}>
            {title}
          </span>
        )}
      </div>
      <button type="button" className="btn top-bar-search" onClick={openGlobalSearch}>
        <Search size={14} aria-hidden="true" /> {t("common.search")}... <kbd>Ctrl+K</kbd>
      </button>
      <UserMenu />
    </header>
  );
}
