// A component whose module is fetched when it is first drawn, with its stand-in (a skeleton)
// until the module is there. The arrival is drawn as an ordinary update, not as the retry of a
// Suspense boundary: React holds such a retry until 300 ms after the boundary's fallback
// showed (so that boundaries revealing one by one do not flicker), which a first visit would
// wait for once per level (the page, then its section or step, then its viewer). A module
// once loaded is drawn at once on every later mount; a module that failed to load throws its
// error into the nearest error boundary, as React.lazy does, and is asked for again next time.
import { useEffect, useState, type ComponentType, type ReactNode } from "react";

type Module<P> = { default: ComponentType<P> };

export type LazyComponent<P extends object> = ComponentType<P> & {
  /** Fetches the module (once); resolves with its component. */
  preload: () => Promise<ComponentType<P>>;
};

const ignore = () => {};

export function lazyComponent<P extends object>(load: () => Promise<Module<P>>, fallback: ReactNode = null): LazyComponent<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<ComponentType<P>> | null = null;
  const preload = () =>
    (pending ??= load().then(
      (module) => (loaded = module.default),
      (error: unknown) => {
        pending = null;
        throw error;
      },
    ));

  function Lazy(props: P) {
    // The fetch starts with the first draw, as React.lazy's does; its outcome is heard below.
    const [Component, setComponent] = useState<ComponentType<P> | null>(() => loaded ?? (preload().catch(ignore), null));
    const [failure, setFailure] = useState<{ error: unknown } | null>(null);
    useEffect(() => {
      if (Component) return;
      let live = true;
      preload().then(
        (arrived) => live && setComponent(() => arrived),
        (error: unknown) => live && setFailure({ error }),
      );
      return () => {
        live = false;
      };
    }, [Component]);
    if (failure) throw failure.error;
    return Component ? <Component {...props} /> : <>{fallback}</>;
  }
  return Object.assign(Lazy, { preload });
}
