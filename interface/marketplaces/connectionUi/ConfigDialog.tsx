// The frame of the three configuration dialogs: the form starts from the
// stored values on every opening, and one save runs at a time.
import { useEffect, useState, type ReactNode } from "react";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useSavingSubmit } from "./useSavingSubmit";

export interface ConfigDialogProps<F> {
  open: boolean;
  initial: F;
  onClose(): void;
  /** Resolves when saved; a rejection keeps the dialog open with what was typed. */
  onSave(form: F): Promise<void>;
}

export function ConfigDialog<F>({ open, title, initial, onClose, onSave, fields }: ConfigDialogProps<F> & {
  title: string;
  fields(form: F, set: <K extends keyof F>(key: K, value: F[K]) => void): ReactNode;
}) {
  const [form, setForm] = useState(initial);
  const { saving, submit } = useSavingSubmit(form, onSave);
  useEffect(() => {
    if (open) setForm(initial);
  }, [open, initial]);
  const set = <K extends keyof F>(key: K, value: F[K]) => setForm((f) => ({ ...f, [key]: value }));
  return (
    <Modal open={open} title={title} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="mp-form">{fields(form, set)}</div>
    </Modal>
  );
}
