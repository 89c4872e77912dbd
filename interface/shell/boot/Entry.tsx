// The main module: language first, then the provider tree into #root.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { initI18n } from "../i18n/i18n";
import { initTheme } from "../theme";
import { App } from "./App";
import "./shell.css";

initI18n();
initTheme();
const root = document.getElementById("root");
if (!root) throw new Error("index.html has no #root element");
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
