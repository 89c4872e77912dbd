import { Suspense, useEffect, type ComponentType, type ReactNode } from "react";
import { Navigate, Route, Routes, useNavigate, useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../permissions/usePermissions";
import { useGlobalDrawer, type DrawerChannel } from "../drawer/GlobalDrawer";
import { lazyComponent } from "../components/lazyComponent";
import { ModuleLoading } from "./ModuleLoading";
import { drawerRoutes, pageRoutes, redirects } from "./pageRoutes";

// Made once, so a page module once loaded stays loaded for the life of the page. The page is
// drawn as soon as its module and texts are there (no Suspense retry, which React holds back).
const lazyPages: Map<string, ComponentType> = new Map(pageRoutes.map((r) => [r.path, lazyComponent(r.load, <ModuleLoading />)]));

export function NoAccess({ moduleKey, titleKey }: { moduleKey: string; titleKey: string }) {
  const { t } = useTranslation();
  return (
    <section className="page-section no-access" data-testid="no-access">
      <h1>{t("common.noAccess")}</h1>
      <p className="muted">{t("common.noAccessHint", { module: t(titleKey, moduleKey) })}</p>
    </section>
  );
}

/** Shows the page only to accounts whose level for its module key reaches "view". */
export function ModuleGate({ moduleKey, titleKey, children }: { moduleKey: string; titleKey: string; children: ReactNode }) {
  const { canAccess, isAdmin, permissionsReady } = usePermissions();
  if (!isAdmin && !permissionsReady) return <ModuleLoading />;
  if (!canAccess(moduleKey, "view")) return <NoAccess moduleKey={moduleKey} titleKey={titleKey} />;
  return <>{children}</>;
}

function SlicerRedirect() {
  const { printerId } = useParams();
  return <Navigate replace to={`/slicers?printer=${encodeURIComponent(printerId ?? "")}`} />;
}

function DrawerRoute({ channel, moduleKey }: { channel: DrawerChannel; moduleKey: string }) {
  const drawer = useGlobalDrawer();
  const navigate = useNavigate();
  const { canAccess, isAdmin, permissionsReady } = usePermissions();
  const decided = isAdmin || permissionsReady;
  const allowed = canAccess(moduleKey, "view");
  useEffect(() => {
    if (!decided) return;
    if (allowed) drawer.open(channel);
    navigate("/", { replace: true });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [decided, allowed, channel]);
  return null;
}

export function AppRoutes() {
  return (
    <Suspense fallback={<ModuleLoading />}>
      <Routes>
        {pageRoutes.map((r) => {
          const Page = lazyPages.get(r.path)!;
          return (
            <Route
              key={r.path}
              path={r.path}
              element={
                <ModuleGate moduleKey={r.moduleKey} titleKey={r.titleKey}>
                  <Page />
                </ModuleGate>
              }
            />
          );
        })}
        {redirects.map((r) => (
          <Route key={r.from} path={r.from} element={<Navigate replace to={r.to} />} />
        ))}
        <Route path="/slicer/:printerId" element={<SlicerRedirect />} />
        {drawerRoutes.map((r) => (
          <Route key={r.path} path={r.path} element={<DrawerRoute channel={r.channel} moduleKey={r.moduleKey} />} />
        ))}
        <Route path="*" element={<Navigate replace to="/" />} />
      </Routes>
    </Suspense>
  );
}
