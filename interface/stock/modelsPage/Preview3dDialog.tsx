// The model's mesh in the 3D viewer, with the photo and listing tools below it.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import type { ModelRow } from "../models";
import { ProductPhotoTool } from "./ProductPhotoTool";
import { ListingTextTool } from "./ListingTextTool";
import { StoredMeshView } from "./StoredMeshView";

export interface Preview3dDialogProps {
  accountId: string;
  model: ModelRow | null;
  onClose(): void;
  onPhotoSaved(): void;
}

export function Preview3dDialog({ accountId, model, onClose, onPhotoSaved }: Preview3dDialogProps) {
  const { t } = useTranslation();
  const [canvas, setCanvas] = useState<HTMLCanvasElement | null>(null);
  const footer = (
    <div className="stock-toolbar">
      {model && canvas && <ProductPhotoTool accountId={accountId} canvas={canvas} model={model} onPhotoSaved={onPhotoSaved} />}
      {model && <ListingTextTool modelName={model.name} category={model.category} description={model.description} price={model.default_price} />}
      <button type="button" className="btn" onClick={onClose}>{t("common.close")}</button>
    </div>
  );
  return (
    <Modal open={!!model} title={model ? `${t("models.preview3d")}: ${model.name}` : ""} onClose={onClose} size="xl" footer={footer}>
      {model && <StoredMeshView key={model.id} stlPath={model.stl_path} height={420} onCanvasReady={setCanvas} />}
    </Modal>
  );
}
