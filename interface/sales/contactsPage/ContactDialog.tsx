// The contact form; the country has no field and keeps its stored value.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { ComboSelect } from "../../shell/components/ComboSelect";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useOpening } from "../../shell/components/useOpening";
import { loadDistinct } from "../../shell/components/useDistinct";
import { useToast } from "../../shell/notices/ToastProvider";
import { CONTACT_TYPES, NEW_CONTACT_FORM, contactFormOf, saveContact, type ContactForm, type ContactRow } from "../contacts";
import { errorText } from "../errorText";
import { MAX_NAME_LENGTH, MAX_NOTE_LENGTH } from "../../shell/textBounds";

export interface ContactDialogProps {
  open: boolean;
  accountId: string;
  editing: ContactRow | null;
  onClose(): void;
  onSaved(): void;
}

export function ContactDialog({ open, accountId, editing, onClose, onSaved }: ContactDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<ContactForm>(NEW_CONTACT_FORM);
  // Offered as the dialog shows it, not stored: contacts keep no currency.
  const [currency, setCurrency] = useState("PLN");
  const [saving, setSaving] = useState(false);
  const fields = useFieldErrors(open);
  const [cities, setCities] = useState<string[]>([]);
  const [sources, setSources] = useState<string[]>([]);

  useOpening(open, editing, (contact) => {
    setForm(contact ? contactFormOf(contact) : NEW_CONTACT_FORM);
    setCurrency("PLN");
  });

  // The known cities and sources of every contact, read as the form opens rather than with each
  // page of the list; a failed read leaves the suggestions empty.
  useEffect(() => {
    if (!open) return;
    let live = true;
    const offer = (column: string, set: (values: string[]) => void) =>
      loadDistinct(accountId, "contacts", column).then((values) => live && set(values), () => live && set([]));
    void offer("city", setCities);
    void offer("source", setSources);
    return () => {
      live = false;
    };
  }, [open, accountId]);

  const set = (key: keyof ContactForm, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const text = (key: keyof ContactForm, label: string, type = "text", autoFocus = false) => (
    <label className="sales-field">{label}
      <input name={key} type={type} autoFocus={autoFocus} maxLength={MAX_NAME_LENGTH} value={form[key]} onChange={(e) => set(key, e.target.value)} {...fields.input(key)} />
      {fields.message(key)}
    </label>
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    fields.clear();
    try {
      await saveContact(accountId, editing, form);
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      if (!fields.take(error)) toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const footer = <ModalSaveFooter onCancel={onClose} saving={saving} />;
  return (
    <Modal open={open} size="lg" title={t(editing ? "contacts.edit" : "contacts.addNew")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="sales-form">
        <label className="sales-field">{t("contacts.type")}
          <select name="type" value={form.type} onChange={(e) => set("type", e.target.value)}>
            {CONTACT_TYPES.map((type) => <option key={type} value={type}>{t(`contacts.type_${type}`)}</option>)}
          </select>
        </label>
        {text("company_name", t("contacts.companyName"), "text", true)}
        {text("contact_name", t("contacts.contactName"))}
        {text("email", t("contacts.email"), "email")}
        {text("phone", t("contacts.phone"), "tel")}
        {text("nip", t("contacts.nip"))}
        {text("street", t("documents.street"))}
        {text("postal_code", t("documents.postalCode"))}
        <label className="sales-field">{t("documents.city")}
          <ComboSelect value={form.city} onChange={(v) => set("city", v)} options={cities} placeholder={t("contacts.cityPlaceholder")} />
        </label>
        <label className="sales-field">{t("contacts.source")}
          <ComboSelect value={form.source} onChange={(v) => set("source", v)} options={sources} placeholder={t("contacts.sourcePlaceholder")} />
        </label>
        <label className="sales-field">{t("contacts.tags")}
          <input name="tags" maxLength={MAX_NAME_LENGTH} value={form.tags} placeholder={t("contacts.tagsPlaceholder")} onChange={(e) => set("tags", e.target.value)} />
        </label>
        <div className="sales-field">
          <CurrencyPicker value={currency} onChange={setCurrency} showRate label={t("contacts.preferredCurrency")} />
        </div>
        <label className="sales-field wide">{t("common.notes")}
          <textarea name="notes" maxLength={MAX_NOTE_LENGTH} value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
