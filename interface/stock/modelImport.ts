// Turning a model page's facts into a catalogue entry: stored at once from the
// browser tab, or as a filled editor from the import dialog.
import { NEW_MODEL_FORM, saveModel, type ModelForm } from "./models";
import type { ModelMetadata } from "./modelMetadata";

export const MODEL_DESCRIPTION_LIMIT = 1000;

const categoryOf = (meta: ModelMetadata) => meta.category ?? meta.tags?.[0] ?? "";

/** The fields the browser tab stores for a page. */
export function browsedModelForm(meta: ModelMetadata & { name: string }): ModelForm {
  const description = [meta.description, meta.author ? `Author: ${meta.author}` : undefined].filter(Boolean).join("\n").slice(0, MODEL_DESCRIPTION_LIMIT);
  const notes = [`Source: ${meta.source} | ${meta.url}`, meta.tags?.length ? `Tags: ${meta.tags.join(", ")}` : undefined].filter(Boolean).join("\n");
  return { ...NEW_MODEL_FORM, name: meta.name, category: categoryOf(meta), description, notes };
}

/** The editor's fields for a page imported from its address; nothing is stored yet. */
export function importedModelForm(meta: ModelMetadata): ModelForm {
  const description = [
    meta.description, meta.author ? `Author: ${meta.author}` : undefined, `Source: ${meta.url}`, meta.tags?.length ? `Tags: ${meta.tags.join(", ")}` : undefined,
  ].filter(Boolean).join("\n");
  return { ...NEW_MODEL_FORM, name: meta.name ?? "", category: categoryOf(meta), description, notes: `Imported from ${meta.source}: ${meta.url}` };
}

/** Stores the page as a new model of the account; a page without a name is refused. */
export async function addBrowsedModel(accountId: string, meta: ModelMetadata): Promise<string> {
  if (!meta.name) throw new Error("modelBrowser.noDataFound");
  return saveModel(accountId, null, browsedModelForm({ ...meta, name: meta.name }));
}
