// The 3D viewer as pages embed it: three.js (about half a megabyte of script) loads when
// a model is first shown, not with the page that may show one.
import { lazy, Suspense } from "react";
import type { StlViewerProps } from "./StlViewer";

const StlViewer = lazy(() => import("./StlViewer"));

export function LazyStlViewer(props: StlViewerProps) {
  // Decorative: a status here would read as the viewer's answer before there is one.
  return (
    <Suspense fallback={<div className="spinner" aria-hidden="true" />}>
      <StlViewer {...props} />
    </Suspense>
  );
}
