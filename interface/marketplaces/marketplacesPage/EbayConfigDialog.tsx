// eBay's configuration: App ID, Cert ID (a blank field keeps the stored one),
// the RuName, the marketplace and the sandbox switch.
import { useTranslation } from "react-i18next";
import { EBAY_MARKETPLACES, type EbayForm } from "../connection/ebayConnection";
import { ConfigDialog, type ConfigDialogProps } from "../connectionUi/ConfigDialog";

export function EbayConfigDialog(props: ConfigDialogProps<EbayForm>) {
  const { t } = useTranslation();
  return (
    <ConfigDialog {...props} title={`eBay — ${t("allegro.configure")}`} fields={(form, set) => (
      <>
        <p className="mp-muted">{t("marketplaces.ebay.configHint")}</p>
        <label className="mp-field">App ID (Client ID)
          <input name="client_id" autoFocus value={form.client_id} onChange={(e) => set("client_id", e.target.value)} />
        </label>
        <label className="mp-field">Cert ID (Client Secret)
          <input name="client_secret" type="password" autoComplete="off" value={form.client_secret} onChange={(e) => set("client_secret", e.target.value)} />
        </label>
        <label className="mp-field">RuName / Redirect URI
          <input name="redirect_uri" value={form.redirect_uri} placeholder="Your_Name-YourApp-PRD-abc123-defgh" onChange={(e) => set("redirect_uri", e.target.value)} />
        </label>
        <label className="mp-field">Marketplace
          <select name="marketplace_id" value={form.marketplace_id} onChange={(e) => set("marketplace_id", e.target.value)}>
            {EBAY_MARKETPLACES.map((id) => <option key={id} value={id}>{id}</option>)}
          </select>
        </label>
        <label className="mp-check">
          <input type="checkbox" name="sandbox" checked={form.sandbox} onChange={(e) => set("sandbox", e.target.checked)} />
          {t("marketplaces.ebay.sandbox")}
        </label>
      </>
    )} />
  );
}
