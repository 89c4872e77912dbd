// The Allegro configuration dialog: client id, secret (never shown again; a
// blank field keeps the stored one) and the sandbox switch.
import { useTranslation } from "react-i18next";
import type { AllegroForm } from "../connection/allegroConnection";
import { ConfigDialog, type ConfigDialogProps } from "./ConfigDialog";

export const ALLEGRO_DEVELOPER_PORTAL = "https://apps.developer.allegro.pl";

/** `legacy`: the legacy page's wording, the longer sandbox label and the application-type note. */
export function AllegroConfigDialog({ legacy = false, ...props }: ConfigDialogProps<AllegroForm> & { legacy?: boolean }) {
  const { t } = useTranslation();
  return (
    <ConfigDialog {...props} title={t("allegro.configure")} fields={(form, set) => (
      <>
        <p className="mp-muted">{t("allegro.configHint")}</p>
        <label className="mp-field">Client ID
          <input name="client_id" autoFocus value={form.client_id} placeholder={ALLEGRO_DEVELOPER_PORTAL} onChange={(e) => set("client_id", e.target.value)} />
        </label>
        <label className="mp-field">Client Secret
          <input name="client_secret" type="password" autoComplete="off" value={form.client_secret} onChange={(e) => set("client_secret", e.target.value)} />
        </label>
        <label className="mp-check">
          <input type="checkbox" name="sandbox" checked={form.sandbox} onChange={(e) => set("sandbox", e.target.checked)} />
          {legacy ? "Sandbox (środowisko testowe)" : "Sandbox"}
        </label>
        {legacy && <p className="mp-note"><strong>Typ aplikacji:</strong> Urządzenie (bez dostępu do klawiatury). {t("allegro.appTypeNote")}</p>}
      </>
    )} />
  );
}
