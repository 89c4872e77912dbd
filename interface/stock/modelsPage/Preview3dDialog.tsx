// The model's mesh in the 3D viewer, with the photo and listing tools below it.
import { lazy, Suspense, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { loadStoredStl } from "../../production/stl";
import { FileTooLargeError } from "../../shell/host/fs";
import type { ModelRow } from "../models";
import { ProductPhotoTool } from "./ProductPhotoTool";
import { ListingTextTool } from "./ListingTextTool";

const StlViewer = lazy(() => import("../../production/StlViewer"));

export interface Preview3dDialogProps {
  accountId: string;
  model: ModelRow | null;
  onClose(): void;
  onPhotoSaved(): void;
}

export function Preview3dDialog({ accountId, model, onClose, onPhotoSaved }: Preview3dDialogProps) {
  const { t } = useTranslation();
  const [data, setData] = useState<ArrayBuffer | null>(null);
  const [tooLarge, setTooLarge] = useState<FileTooLargeError | null>(null);
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  useEffect(() => {
    setData(null);
    setTooLarge(null);
    setCanvas(null);
    if (model?.stl_path) {
      loadStoredStl(model.stl_path).then(setData, (error: unknown) => {
        console.error("STL read error", error);
        if (error instanceof FileTooLargeError) setTooLarge(error);
      });
    }
  }, [model]);
  const megabytes = (bytes: number) => Math.ceil(bytes / (1024 * 1024));
  const footer = (
    <div className="stock-toolbar">
      {model && canvas && <ProductPhotoTool accountId={accountId} canvas={canvas} model={model} onPhotoSaved={onPhotoSaved} />}
      {model && <ListingTextTool modelName={model.name} category={model.category} description={model.description} price={model.default_price} />}
      <button type="button" className="btn" onClick={onClose}>{t("common.close")}</button>
    </div>
  );
  return (
    <Modal open={!!model} title={model ? `${t("models.preview3d")}: ${model.name}` : ""} onClose={onClose} size="xl" footer={footer}>
      <Suspense fallback={<div className="spinner" role="status" aria-label={t("common.loading")} />}>
        {data ? <StlViewer data={data} height={420} onCanvasReady={setCanvas} />
          : tooLarge ? <p className="muted" role="status">{t("models.stlTooLarge", { size: megabytes(tooLarge.size), limit: megabytes(tooLarge.limit) })}</p>
          : <p className="muted">{t("models.noStl")}</p>}
      </Suspense>
    </Modal>
  );
}
