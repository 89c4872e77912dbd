// Etsy's configuration: the API key, the optional shared secret (a blank
// field keeps the stored one) and the redirect address.
import { useTranslation } from "react-i18next";
import type { EtsyForm } from "../connection/etsyConnection";
import { ConfigDialog, type ConfigDialogProps } from "../connectionUi/ConfigDialog";

export function EtsyConfigDialog(props: ConfigDialogProps<EtsyForm>) {
  const { t } = useTranslation();
  return (
    <ConfigDialog {...props} title={`Etsy — ${t("allegro.configure")}`} fields={(form, set) => (
      <>
        <p className="mp-muted">{t("marketplaces.etsy.configHint")}</p>
        <label className="mp-field">API Key (Client ID)
          <input name="client_id" autoFocus value={form.client_id} onChange={(e) => set("client_id", e.target.value)} />
        </label>
        <label className="mp-field">Shared Secret (Client Secret)
          <input name="client_secret" type="password" autoComplete="off" value={form.client_secret} placeholder="optional — PKCE does not require it" onChange={(e) => set("client_secret", e.target.value)} />
        </label>
        <label className="mp-field">Redirect URI
          <input name="redirect_uri" value={form.redirect_uri} placeholder="https://localhost/etsy/callback" onChange={(e) => set("redirect_uri", e.target.value)} />
        </label>
      </>
    )} />
  );
}
