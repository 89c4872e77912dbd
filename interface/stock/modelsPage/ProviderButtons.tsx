// Switches between the usable AI providers when there is more than one.
import { useTranslation } from "react-i18next";
import type { AiProvider } from "../../admin/aiProviders";

export function ProviderButtons({ providers, chosen, onChoose }: { providers: AiProvider[]; chosen: string | null; onChoose(id: string): void }) {
  const { t } = useTranslation();
  if (providers.length < 2) return null;
  return (
    <div className="colour-modes" role="group" aria-label={t("ai.selectProvider")}>
      {providers.map((p) => (
        <button key={p.id} type="button" className="btn" aria-pressed={chosen === p.id} onClick={() => onChoose(p.id)}>{p.name}</button>
      ))}
    </div>
  );
}
