// The 3D viewer as pages embed it: three.js (about half a megabyte of script) loads when
// a model is first shown, not with the page that may show one.
import { lazyComponent } from "../shell/components/lazyComponent";
import type { StlViewerProps } from "./StlViewer";

// Decorative: a status here would read as the viewer's answer before there is one.
export const LazyStlViewer = lazyComponent<StlViewerProps>(() => import("./StlViewer"), <div className="spinner" aria-hidden="true" />);
