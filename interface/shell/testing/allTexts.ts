// Test set-up: every subsystem's texts, as if each page had been visited, so that a component
// rendered on its own shows its texts.
import { loadTexts, textSubsystems } from "../i18n/i18n";

await loadTexts(textSubsystems);
