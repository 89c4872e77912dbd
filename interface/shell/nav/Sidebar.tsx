// The left-hand navigation of every signed-in screen, drawn from the module
// catalog and limited to what the account may view.
import { useEffect, useRef, type CSSProperties } from "react";
import { Link, useLocation } from "react-router";
import { useTranslation } from "react-i18next";
import { ChevronDown, ChevronRight, Clock, LogOut, Moon, Star, Sun } from "lucide-react";
import { useAuth } from "../auth/AuthProvider";
import { useVisibleSystems } from "../permissions/usePermissions";
import { KsefQueueIndicator } from "../../finance/KsefQueueIndicator";
import { ModuleIcon } from "./ModuleIcon";
import { appVersion, findModule, moduleCatalog, moduleForPath, type CatalogModule, type CatalogSystemEntry } from "./moduleCatalog";
import { useFavorites, useRecentItems } from "./useNavMemory";
import { useSidebarState } from "./sidebarState";
import { useKsefFlag } from "./useKsefFlag";
import { useLanguageCycle } from "./languageCycle";
import { activeModuleId, chosenModule, type NavChoice } from "./activeEntry";
import { BrandMark, useTheme } from "../theme";
import "./nav.css";

const dashboard = findModule("dashboard")!;

/** `page`: the permission key of the page shown, the entry lit when no other was chosen. */
export function Sidebar({ page }: { page?: string } = {}) {
  const { t } = useTranslation();
  const { user, logout } = useAuth();
  const location = useLocation();
  const state = useSidebarState();
  const { favorites, toggleFavorite, isFavorite } = useFavorites(user?.id);
  const { recentItems } = useRecentItems();
  const { visibleSystems, visibleModulesOf } = useVisibleSystems<CatalogModule, CatalogSystemEntry>(moduleCatalog);
  const ksef = useKsefFlag(user?.id);
  const ksefOn = ksef.on;
  const language = useLanguageCycle();
  const { theme, toggle: toggleTheme } = useTheme();
  const { collapsed } = state;

  const systemModules = visibleSystems.map((s) => ({
    system: s,
    modules: visibleModulesOf(s.id).filter((m) => m.id !== "dashboard" && (m.id !== "ksef" || ksefOn)),
  }));
  const active = activeModuleId(
    [dashboard, ...systemModules.flatMap((s) => s.modules)],
    location.pathname,
    location.search,
    chosenModule(location.state),
    page,
  );
  // An address reached by other means than the sidebar brings its entry into the sidebar's view.
  const scroller = useRef<HTMLDivElement>(null);
  // In the next frame, laid out once with the page being drawn: done at once it lays the page out
  // before the page's own effects have sent its reads.
  useEffect(() => {
    const frame = requestAnimationFrame(() =>
      scroller.current?.querySelector(".sidebar-system a.active")?.scrollIntoView?.({ block: "nearest" }),
    );
    return () => cancelAnimationFrame(frame);
  }, [active]);

  const entry = (m: CatalogModule, key: string) => {
    const name = t(m.i18nKey);
    const favourite = isFavorite(m.id);
    return (
      <li key={key} className="sidebar-entry">
        <Link
          to={m.route}
          state={{ module: m.id } satisfies NavChoice}
          className={m.id === active ? "active" : undefined}
          aria-current={m.id === active ? "page" : undefined}
          // Long names are cut in the entry; the tooltip carries the whole of it.
          title={name}
          data-module={m.id}
        >
          <ModuleIcon icon={m.icon} size={18} />
          {!collapsed && <span className="sidebar-entry-name">{name}</span>}
          {m.route === "/documents" && ksefOn && user && <KsefQueueIndicator userId={user.id} />}
        </Link>
        {!collapsed && (
          <button
            type="button"
            className={`sidebar-star${favourite ? " is-favorite" : ""}`}
            aria-pressed={favourite}
            aria-label={t("sidebar.toggleFavorite", { name })}
            onClick={() => toggleFavorite(m.id)}
          >
            <Star size={14} fill={favourite ? "currentColor" : "none"} aria-hidden="true" />
          </button>
        )}
      </li>
    );
  };

  // The stored label is the path spelled out; a page of the catalog reads in the current language.
  const recentLabel = (path: string, label: string) => {
    const page = moduleForPath(path.split("?")[0]!);
    return page ? t(page.module.i18nKey) : label;
  };

  const favouriteModules = favorites.map(findModule).filter((m): m is CatalogModule => m !== undefined);

  return (
    <nav className={`sidebar${collapsed ? " is-collapsed" : ""}`} aria-label={t("sidebar.label")} data-testid="sidebar" data-ksef={ksef.state}>
      <button type="button" className="sidebar-header" onClick={state.toggleCollapsed} aria-expanded={!collapsed}>
        <BrandMark size={collapsed ? 28 : 34} />
        {!collapsed && (
          <span className="sidebar-brand-texts">
            <span className="sidebar-brand">{t("app.name")}</span>
            <span className="muted">{t("app.tagline")}</span>
          </span>
        )}
      </button>
      <div className="sidebar-scroll" ref={scroller}>
        <ul className="sidebar-list">{entry(dashboard, "dashboard")}</ul>

        {favouriteModules.length > 0 && (
          <section className="sidebar-group" data-testid="sidebar-favorites">
            {!collapsed && (
              <h3 className="sidebar-heading">
                <Star size={12} aria-hidden="true" /> {t("sidebar.favorites")}
              </h3>
            )}
            <ul className="sidebar-list">{favouriteModules.map((m) => entry(m, `fav-${m.id}`))}</ul>
          </section>
        )}

        {!collapsed && recentItems.length > 0 && (
          <section className="sidebar-group">
            <button type="button" className="sidebar-heading" onClick={state.toggleRecent} aria-expanded={state.recentOpen}>
              <Clock size={12} aria-hidden="true" /> {t("sidebar.recent")}
              {state.recentOpen ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
            </button>
            {state.recentOpen && (
              <ul className="sidebar-list" data-testid="sidebar-recent">
                {recentItems.slice(0, 5).map((r) => (
                  <li key={r.path}>
                    <Link to={r.path} title={recentLabel(r.path, r.label)}>
                      {recentLabel(r.path, r.label)}
                    </Link>
                  </li>
                ))}
              </ul>
            )}
          </section>
        )}

        {systemModules.map(({ system: s, modules }) => {
          if (modules.length === 0) return null;
          const name = t(s.i18nKey);
          const open = state.isExpanded(s.id);
          return (
            <section
              key={s.id}
              className="sidebar-group sidebar-system"
              data-system={s.id}
              style={{ "--sys-accent": `var(${s.cssVar}, var(--accent))` } as CSSProperties}
            >
              <button
                type="button"
                className="sidebar-system-header"
                onClick={() => state.toggleSystem(s.id)}
                aria-expanded={open}
                title={name}
              >
                <ModuleIcon icon={s.icon} size={16} />
                {!collapsed && <span>{name}</span>}
                {!collapsed && (open ? <ChevronDown size={12} /> : <ChevronRight size={12} />)}
              </button>
              {open && <ul className="sidebar-list">{modules.map((m) => entry(m, m.id))}</ul>}
            </section>
          );
        })}
      </div>
      <div className="sidebar-footer">
        {!collapsed && (
          <span data-testid="signed-in-user" translate="no">
            {user?.display_name || user?.username}
          </span>
        )}
        <div className="row">
          <button type="button" className="btn" onClick={language.cycle} data-testid="language-cycle" title={t("sidebar.language")}>
            {language.code.toUpperCase()}
          </button>
          <button type="button" className="btn" onClick={toggleTheme} aria-label={t("sidebar.toggleTheme")} title={t("sidebar.toggleTheme")}>
            {theme === "dark" ? <Sun size={14} aria-hidden="true" /> : <Moon size={14} aria-hidden="true" />}
          </button>
          <button type="button" className="btn" data-testid="sign-out" onClick={logout} title={t("auth.logout")}>
            <LogOut size={14} aria-hidden="true" /> {!collapsed && t("auth.logout")}
          </button>
        </div>
        {!collapsed && <span className="muted sidebar-version">Quorvane v{appVersion}</span>}
      </div>
    </nav>
  );
}
