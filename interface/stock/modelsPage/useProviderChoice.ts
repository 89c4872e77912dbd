// The AI providers that can do a kind of work, and the one chosen (the default at first).
import { useEffect, useState } from "react";
import { getDefaultImageProvider, getDefaultTextProvider, getProvidersWith, type AiProvider } from "../../admin/aiProviders";

export function useProviderChoice(kind: "image_generation" | "text_generation", active: boolean) {
  const [providers, setProviders] = useState<AiProvider[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  useEffect(() => {
    if (!active) return;
    let live = true;
    void (async () => {
      const list = await getProvidersWith(kind).catch(() => []);
      const preset = await (kind === "image_generation" ? getDefaultImageProvider() : getDefaultTextProvider()).catch(() => null);
      if (!live) return;
      setProviders(list);
      setChosen(preset);
    })();
    return () => {
      live = false;
    };
  }, [kind, active]);
  return { providers, chosen, setChosen };
}
