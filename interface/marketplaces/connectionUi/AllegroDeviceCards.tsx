// The Allegro sign-in's two cards: waiting for approval (the code and the
// steps), and the failure with its text.
import { useTranslation } from "react-i18next";
import { Loader2 } from "lucide-react";
import type { AllegroDeviceFlow } from "../allegro/useAllegroDeviceFlow";
import { ConsentAddress } from "./ConsentAddress";

export function AllegroWaitingCard({ flow, showLink = false }: { flow: AllegroDeviceFlow; showLink?: boolean }) {
  const { t } = useTranslation();
  if (!flow.device || !flow.waiting) return null;
  const url = flow.device.verification_uri_complete;
  return (
    <section className="mp-card mp-waiting" aria-live="polite" data-testid="allegro-waiting">
      <h3>{t("allegro.waitingForAuth")}</h3>
      <p className="mp-muted"><Loader2 size={14} className="spin" aria-hidden="true" /> {t("allegro.pollingHint")}</p>
      <div className="mp-code-box">
        <span>{t("allegro.yourCode")}</span>
        <strong translate="no">{flow.device.user_code}</strong>
      </div>
      <p>{"💡 "}{t("allegro.howTo")}</p>
      <ol>
        <li>{t("allegro.deviceStep1")}</li>
        <li>{t("allegro.deviceStep2")}</li>
        <li>{t("allegro.deviceStep3")}</li>
      </ol>
      {showLink && (
        <p>
          {t("allegro.verificationUrl")}{" "}
          <a href={url} onClick={(e) => { e.preventDefault(); void flow.reopen(); }} translate="no">{url}</a>
        </p>
      )}
      {flow.manualUrl && <ConsentAddress url={flow.manualUrl} />}
      <div>
        <button type="button" className="btn" onClick={flow.cancel}>{t("common.cancel")}</button>
      </div>
    </section>
  );
}

export function AllegroErrorCard({ flow, connected }: { flow: AllegroDeviceFlow; connected: boolean }) {
  const { t } = useTranslation();
  if (flow.waiting || connected || !flow.error) return null;
  return (
    <section className="mp-card mp-error" role="alert" data-testid="allegro-error">
      <h3 className="mp-danger">{t("allegro.authFailed")}</h3>
      <pre translate="no">{flow.error}</pre>
      <div>
        <button type="button" className="btn" onClick={flow.clearError}>{t("common.close")}</button>
      </div>
    </section>
  );
}
