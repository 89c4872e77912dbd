// One listing of a model on one marketplace: the model, title, category from
// the cache, descriptions in three languages, price, currency, quantity and condition.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Loader2 } from "lucide-react";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { useToast } from "../../shell/notices/ToastProvider";
import { getMarketplaceAdapter } from "../registry";
import { errorText, type ListingResult, type MarketplaceAccount } from "../types";
import { CategoryTreePicker } from "./CategoryTreePicker";
import { DescriptionEditor } from "./DescriptionEditor";
import { categoryLoaders, categoryMarketplaceId } from "./listingCategories";
import { LISTING_CONDITIONS, TITLE_MAX, listingFormError, listingInputOf, newListingForm, withModel, type ListingForm } from "./listingForm";
import { listListingModels, type ListingModel } from "./newListingQueries";

export interface NewListingFormProps {
  platform: string;
  account: MarketplaceAccount;
  onSuccess(result: ListingResult): void;
  onCancel(): void;
}

export function NewListingForm({ platform, account, onSuccess, onCancel }: NewListingFormProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [models, setModels] = useState<ListingModel[]>([]);
  const [form, setForm] = useState<ListingForm>(() => newListingForm(platform));
  const [saving, setSaving] = useState(false);
  const marketplaceId = categoryMarketplaceId(platform, account);
  const loaders = useMemo(() => categoryLoaders(platform, account, marketplaceId), [platform, account, marketplaceId]);

  useEffect(() => {
    listListingModels(account.user_id).then(setModels, () => undefined);
  }, [account.user_id]);
  const set = <K extends keyof ListingForm>(key: K, value: ListingForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const refusal = listingFormError(form);
    if (refusal) {
      toast.error(t(refusal));
      return;
    }
    const adapter = getMarketplaceAdapter(platform);
    if (!adapter) {
      toast.error(t("marketplaces.adapterMissing"));
      return;
    }
    setSaving(true);
    try {
      const result = await adapter.createListing(account, listingInputOf(form));
      if (result.success) {
        toast.success(t("common.success"));
        onSuccess(result);
      } else {
        toast.error(result.error || "Failed");
      }
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <form className="mp-form mp-listing-form" onSubmit={submit}>
      <label className="mp-field">{t("printJobs.model")}
        <select name="model" value={form.modelId} onChange={(e) => { const value = e.target.value; setForm((f) => withModel(f, models.find((m) => m.id === value))); }}>
          <option value="">—</option>
          {models.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
        </select>
      </label>
      <label className="mp-field">{t("marketplaces.offerTitle")}
        <input name="title" maxLength={TITLE_MAX} value={form.title} onChange={(e) => set("title", e.target.value)} />
      </label>
      <div className="mp-field">
        <span>{t("marketplaces.selectCategory")}</span>
        <CategoryTreePicker
          platform={platform} marketplaceId={marketplaceId} selectedCategoryId={form.categoryId}
          onSelect={(node) => set("categoryId", node.externalId)} onLoadTree={loaders.loadTree} onLoadChildren={loaders.loadChildren}
        />
      </div>
      <div className="mp-field">
        <span>{t("models.description")}</span>
        <DescriptionEditor
          values={form.descriptions} onChange={(v) => set("descriptions", v)}
          activeLanguage={form.activeLanguage} onActiveLanguageChange={(l) => set("activeLanguage", l)}
        />
      </div>
      <div className="mp-four">
        <label className="mp-field">{t("common.price")}
          <input name="price" type="number" step="0.01" min="0" value={form.price} onChange={(e) => set("price", e.target.value)} />
        </label>
        <div className="mp-field">
          <CurrencyPicker value={form.currency} onChange={(c) => set("currency", c)} showRate={form.currency !== "PLN"} label={t("settings.currency")} />
        </div>
        <label className="mp-field">{t("common.quantity")}
          <input name="quantity" type="number" step="1" min="0" value={form.quantity} onChange={(e) => set("quantity", e.target.value)} />
        </label>
        <label className="mp-field">{t("marketplaces.condition")}
          <select name="condition" value={form.condition} onChange={(e) => set("condition", e.target.value)}>
            {LISTING_CONDITIONS.map((c) => <option key={c} value={c}>{c}</option>)}
          </select>
        </label>
      </div>
      <p className="mp-muted">Photos: connect to Bria/AI image generators in a later release.</p>
      <div className="mp-form-buttons">
        <button type="button" className="btn" disabled={saving} onClick={onCancel}>{t("common.cancel")}</button>
        <button type="submit" className="btn btn-primary" disabled={saving}>
          {saving && <Loader2 size={14} className="spin" aria-hidden="true" />} {t("common.save")}
        </button>
      </div>
    </form>
  );
}
