import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { getCompanyInfo, saveCompanyInfo, type CompanyInfoInput } from "../../finance/companyInfo";

interface Field {
  key: keyof CompanyInfoInput & string;
  label: string;
  /** The label is a dictionary key (else shown as it stands). */
  translated?: boolean;
  placeholder?: string;
}

const FIELDS: Field[] = [
  { key: "company_name", label: "documents.companyName", translated: true },
  { key: "owner_name", label: "documents.ownerName", translated: true },
  { key: "nip", label: "documents.nip", translated: true, placeholder: "0000000000" },
  { key: "regon", label: "documents.regon", translated: true },
  { key: "street", label: "documents.street", translated: true },
  { key: "postal_code", label: "documents.postalCode", translated: true, placeholder: "00-000" },
  { key: "city", label: "documents.city", translated: true },
  { key: "bank_name", label: "documents.bankName", translated: true },
  { key: "bank_account", label: "documents.bankAccount", translated: true, placeholder: "PL 00 0000 0000 0000 0000 0000 0000" },
  { key: "email", label: "Email" },
  { key: "phone", label: "documents.phone", translated: true },
];

export default function CompanyInfoSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  // The whole stored record is held, so that fields not shown here are saved back unchanged.
  const [record, setRecord] = useState<CompanyInfoInput>({});
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!user) return;
    let live = true;
    getCompanyInfo(user.id).then(
      (info) => live && info && setRecord(info),
      (error) => console.warn("[Settings] company data could not be read:", error),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read again for another account only, not for a new user object of the same one
  }, [user?.id]);

  if (!user) return null;
  const set = (key: string, value: string) => setRecord((r) => ({ ...r, [key]: value }));

  const save = async () => {
    setSaving(true);
    try {
      await saveCompanyInfo(user.id, record);
      toast.success(t("settings.saved"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${String(error)}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("documents.companyInfo")}</h2>
      <p className="muted">{t("documents.companyInfoDesc")}</p>
      <div className="settings-form">
        {FIELDS.map((f) => (
          <label key={f.key} className="settings-field">
            {f.translated ? t(f.label) : f.label}
            <input
              name={f.key}
              value={record[f.key] ?? ""}
              placeholder={f.placeholder}
              onChange={(e) => set(f.key, e.target.value)}
            />
          </label>
        ))}
        <label className="settings-field settings-field--wide">
          {t("documents.invoiceNotes")}
          <textarea
            name="invoice_notes"
            rows={3}
            value={record.invoice_notes ?? ""}
            placeholder={t("documents.invoiceNotesPlaceholder")}
            onChange={(e) => set("invoice_notes", e.target.value)}
          />
        </label>
      </div>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={saving} onClick={() => void save()}>
          {t("common.save")}
        </button>
      </div>
    </div>
  );
}
