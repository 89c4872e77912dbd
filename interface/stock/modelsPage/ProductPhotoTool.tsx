// Places the rendered model in a scene through an AI image service and saves
// the picture as the model's photo.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Camera } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { generateImage } from "../../admin/aiProviders";
import { PHOTO_SCENES, SCENE_KEYS, photoBytes, photoPrompt, saveProductPhoto } from "../productPhoto";
import type { ModelRow } from "../models";
import { useProviderChoice } from "./useProviderChoice";
import { ProviderButtons } from "./ProviderButtons";

export interface ProductPhotoToolProps {
  accountId: string;
  canvas: HTMLCanvasElement;
  model: ModelRow;
  onPhotoSaved(): void;
}

export function ProductPhotoTool({ accountId, canvas, model, onPhotoSaved }: ProductPhotoToolProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [open, setOpen] = useState(false);
  const [source, setSource] = useState<string | null>(null);
  const [scene, setScene] = useState("studio");
  const [custom, setCustom] = useState("");
  const [result, setResult] = useState<string | null>(null);
  const [busy, setBusy] = useState<"generating" | "saving" | null>(null);
  const [error, setError] = useState<string | null>(null);
  const { providers, chosen, setChosen } = useProviderChoice("image_generation", true);

  const start = () => {
    if (!providers) return; // still being read: the button waits disabled meanwhile
    if (providers.length === 0) return toast.error(t("ai.noProviders"));
    try {
      setSource(canvas.toDataURL("image/png"));
    } catch {
      return toast.error(t("bria.noPreview"));
    }
    setResult(null);
    setError(null);
    setOpen(true);
  };
  const provider = chosen ?? providers?.[0]?.id ?? null;
  const prompt = provider ? photoPrompt(provider, scene === "custom" ? custom : PHOTO_SCENES[scene], model.name) : "";
  const generate = async () => {
    if (!provider || !source) return;
    if (!prompt) return setError(t("bria.noPrompt"));
    setBusy("generating");
    setError(null);
    try {
      const image = source.replace(/^data:image\/png;base64,/, "");
      setResult((await generateImage(provider, prompt, provider === "bria" ? image : undefined)).imageUrl);
      toast.success(t("bria.generated"));
    } catch (e) {
      console.error("Image generation error:", e);
      setError(errorText(e, t));
    } finally {
      setBusy(null);
    }
  };
  const save = async () => {
    if (!result) return;
    setBusy("saving");
    try {
      await saveProductPhoto(accountId, model.id, await photoBytes(result), prompt);
      toast.success(t("bria.saved"));
      onPhotoSaved();
      setOpen(false);
    } catch (e) {
      console.error("Save photo error:", e);
      setError(errorText(e, t));
    } finally {
      setBusy(null);
    }
  };
  return (
    <>
      <button type="button" className="btn" disabled={providers === null} aria-busy={providers === null} onClick={start}><Camera size={14} aria-hidden="true" /> {t("bria.generatePhoto")}</button>
      <Modal open={open} title={t("bria.generatePhoto")} onClose={() => setOpen(false)} size="lg"
        footer={(
          <>
            <button type="button" className="btn" onClick={() => setOpen(false)}>{t("common.close")}</button>
            <button type="button" className="btn" disabled={!result || busy !== null} onClick={() => void save()}>{t("bria.savePhoto")}</button>
            <button type="button" className="btn btn-primary" disabled={!source || busy !== null} onClick={() => void generate()}>
              {busy === "generating" ? t("bria.generating") : t("bria.generate")}
            </button>
          </>
        )}>
        <div className="stock-form">
          <ProviderButtons providers={providers ?? []} chosen={provider} onChoose={setChosen} />
          <p className="field-hint stock-wide">{t(provider === "bria" ? "ai.briaNote" : "ai.otherNote")}</p>
          <div className="colour-modes stock-wide" role="group" aria-label={t("bria.scene")}>
            {SCENE_KEYS.map((k) => <button key={k} type="button" className="btn" aria-pressed={scene === k} onClick={() => setScene(k)}>{t(`bria.scene_${k}`)}</button>)}
          </div>
          {scene === "custom" && (
            <label className="stock-field stock-wide">{t("bria.customScene")}
              <input name="custom_scene" value={custom} onChange={(e) => setCustom(e.target.value)} />
            </label>
          )}
          <figure className="photo-figure"><figcaption>{t("bria.sourcePreview")}</figcaption>{source && <img src={source} alt={t("bria.sourcePreview")} />}</figure>
          <figure className="photo-figure"><figcaption>{t("bria.result")}</figcaption>
            {result ? <img src={result} alt={t("bria.result")} referrerPolicy="no-referrer" /> : <p className="muted">{t("bria.noResult")}</p>}
          </figure>
          {error && <p className="field-error stock-wide" role="alert">{error}</p>}
        </div>
      </Modal>
    </>
  );
}
