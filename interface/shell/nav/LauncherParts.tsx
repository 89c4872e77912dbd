// The launcher's pieces: system tiles, the module panel and the no-access state.
import { useEffect, useRef, type CSSProperties, type KeyboardEvent, type MouseEvent, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { formatCount } from "../format";
import { ModuleIcon } from "./ModuleIcon";
import type { CatalogModule, CatalogSystemEntry } from "./moduleCatalog";

export const PANEL_FOCUS_DELAY_MS = 50;

const accent = (s: CatalogSystemEntry) => ({ "--sys-accent": `var(${s.cssVar}, var(--accent))` }) as CSSProperties;

export function EmptyAccessState() {
  const { t } = useTranslation();
  return (
    <section className="home-launcher empty-access" data-testid="home-launcher">
      <h1>{t("home.noAccess.title")}</h1>
      <p className="muted">{t("home.noAccess.body")}</p>
    </section>
  );
}

export function SystemTile(props: {
  system: CatalogSystemEntry;
  moduleCount: number;
  tabIndex: number;
  elementRef: (el: HTMLElement | null) => void;
  onFocus: () => void;
  onOpen: () => void;
}) {
  const { t, i18n } = useTranslation();
  const { system } = props;
  // Key presses reach the grid, which activates once; a click made by a key (detail 0) is not a second one.
  const onClick = (e: MouseEvent) => e.detail !== 0 && props.onOpen();
  return (
    <button
      type="button"
      className="system-tile"
      style={accent(system)}
      ref={props.elementRef}
      tabIndex={props.tabIndex}
      onFocus={props.onFocus}
      onClick={onClick}
      data-system={system.id}
    >
      <ModuleIcon icon={system.icon} iconAsset={system.iconAsset} size={84} />
      <span className="system-tile-name">{t(system.i18nKey)}</span>
      <span className="muted system-tile-tagline">{t(`systems.${system.id}.tileTagline`)}</span>
      <span className="system-tile-badge">{formatCount(props.moduleCount, i18n.language)}</span>
    </button>
  );
}

const FOCUSABLE = "button, [href], input, select, textarea, [tabindex]:not([tabindex='-1'])";

export function SystemModulesPanel(props: {
  system: CatalogSystemEntry;
  modules: CatalogModule[];
  onBack: () => void;
  onChoose: (module: CatalogModule) => void;
}) {
  const { t } = useTranslation();
  const { system } = props;
  const region = useRef<HTMLElement>(null);
  const first = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    const timer = setTimeout(() => first.current?.focus(), PANEL_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [system.id]);

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Escape") {
      e.preventDefault();
      props.onBack();
    } else if (e.key === "Tab" && region.current) {
      // Tab and Shift+Tab stay inside the panel.
      const items = [...region.current.querySelectorAll<HTMLElement>(FOCUSABLE)];
      if (items.length === 0) return;
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at === items.length - 1 ? 0 : at + 1;
      e.preventDefault();
      items[next]!.focus();
    }
  };

  const name = t(system.i18nKey);
  return (
    <section
      ref={region}
      className="system-modules-panel"
      style={accent(system)}
      role="region"
      aria-label={name}
      onKeyDown={onKeyDown}
      data-testid="modules-panel"
    >
      <header className="row">
        <button type="button" className="btn" onClick={props.onBack}>
          <ArrowLeft size={14} aria-hidden="true" /> {t("common.back")}
        </button>
        <ModuleIcon icon={system.icon} iconAsset={system.iconAsset} size={44} />
        <div>
          <h2>{name}</h2>
          <p className="muted">{t(`systems.${system.id}.description`)}</p>
        </div>
      </header>
      <div className="module-tile-grid">
        {props.modules.map((m, i) => (
          <ModuleTile key={m.id} module={m} index={i} buttonRef={i === 0 ? first : undefined} onChoose={() => props.onChoose(m)} />
        ))}
      </div>
    </section>
  );
}

export function ModuleTile(props: {
  module: CatalogModule;
  index: number;
  buttonRef?: Ref<HTMLButtonElement>;
  onChoose: () => void;
}) {
  const { t } = useTranslation();
  const { module } = props;
  return (
    <button
      type="button"
      className="module-tile"
      ref={props.buttonRef}
      style={{ animationDelay: `${props.index * 20}ms` }}
      onClick={props.onChoose}
      data-module={module.id}
    >
      <ModuleIcon icon={module.icon} iconAsset={module.iconAsset} size={56} />
      <span className="module-tile-name">{t(module.i18nKey)}</span>
      {module.taglineKey && <span className="muted">{t(module.taglineKey)}</span>}
    </button>
  );
}
