// The start screen of a signed-in user: one tile per visible system, each
// opening a panel of its modules. Works with the mouse and the keyboard.
import { useCallback, useEffect, useState } from "react";
import { useNavigate } from "react-router";
import type { NavChoice } from "./activeEntry";
import { useTranslation } from "react-i18next";
import { usePermissions, useVisibleSystems } from "../permissions/usePermissions";
import { ModuleLoading } from "../boot/ModuleLoading";
import { moduleCatalog, type CatalogModule, type CatalogSystemEntry } from "./moduleCatalog";
import { useGridNavigation } from "./useGridNavigation";
import { EmptyAccessState, SystemModulesPanel, SystemTile } from "./LauncherParts";

/** 3 columns from 4 systems on, else 2; as many rows as needed. */
export function gridShape(systemCount: number): { cols: number; rows: number } {
  const cols = systemCount >= 4 ? 3 : 2;
  return { cols, rows: Math.ceil(systemCount / cols) };
}

/** `onNavigate` gets the route and the module chosen, which the sidebar then lights. */
export function HomeLauncher({ onNavigate }: { onNavigate?: (route: string, module: string) => void }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { isAdmin, permissionsReady } = usePermissions();
  const { visibleSystems, visibleModulesOf, hasAnyAccess } = useVisibleSystems<CatalogModule, CatalogSystemEntry>(moduleCatalog);
  const [openSystem, setOpenSystem] = useState<string | null>(null);
  const { cols, rows } = gridShape(visibleSystems.length);

  const onActivate = useCallback(
    (index: number) => {
      const id = visibleSystems[index]?.id;
      if (id) setOpenSystem((current) => (current === id ? null : id));
    },
    [visibleSystems],
  );
  const grid = useGridNavigation({ rows, cols, itemCount: visibleSystems.length, onActivate });
  const { registerRef, focusedIndex } = grid;

  // Back from a panel: the keyboard continues on the tile it came from.
  const [returning, setReturning] = useState(false);
  useEffect(() => {
    if (!returning || openSystem) return;
    setReturning(false);
    document.querySelector<HTMLElement>(`.system-tile[data-system="${visibleSystems[focusedIndex]?.id}"]`)?.focus();
  }, [returning, openSystem, focusedIndex, visibleSystems]);

  if (!isAdmin && !permissionsReady) return <ModuleLoading />;
  if (!hasAnyAccess) return <EmptyAccessState />;

  const open = visibleSystems.find((s) => s.id === openSystem);
  if (open) {
    return (
      <section className="home-launcher" data-testid="home-launcher">
        <SystemModulesPanel
          system={open}
          modules={visibleModulesOf(open.id)}
          onBack={() => (setOpenSystem(null), setReturning(true))}
          onChoose={(m) => {
            setOpenSystem(null);
            if (onNavigate) onNavigate(m.route, m.id);
            else navigate(m.route, { state: { module: m.id } satisfies NavChoice });
          }}
        />
      </section>
    );
  }

  return (
    <section className="home-launcher" data-testid="home-launcher">
      <h1>{t("home.title")}</h1>
      <p className="muted">{t("home.subtitle")}</p>
      <div
        role="group"
        aria-label={t("home.title")}
        className="system-grid"
        style={{ gridTemplateColumns: `repeat(${cols}, minmax(0, 1fr))` }}
        onKeyDown={grid.onKeyDown}
        data-cols={cols}
        data-rows={rows}
      >
        {visibleSystems.map((s, i) => (
          <SystemTile
            key={s.id}
            system={s}
            moduleCount={visibleModulesOf(s.id).length}
            tabIndex={i === focusedIndex ? 0 : -1}
            elementRef={registerRef(i)}
            onFocus={() => grid.setFocusedIndex(i)}
            onOpen={() => (grid.setFocusedIndex(i), onActivate(i))}
          />
        ))}
      </div>
    </section>
  );
}
