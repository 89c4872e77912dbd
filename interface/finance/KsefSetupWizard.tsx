// Four steps to an e-invoicing configuration: the seller's tax number, the
// way of signing in, the token (or a certificate file), and a check of the
// token against the chosen environment before anything is stored.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { open } from "../shell/host/dialog";
import { validateKsefToken } from "./ksefClient";
import { ksefEnvironmentLabel } from "./ksefEnvironmentLabels";
import { validateNip } from "./nip";

export interface KsefWizardResult {
  nip: string;
  method: "token" | "certificate";
  token?: string;
  certPath?: string;
}

export interface KsefSetupWizardProps {
  environment: string;
  /** The tax number to start from (after an environment change). */
  initialNip?: string;
  onComplete(result: KsefWizardResult): void;
  onCancel(): void;
}

export const MAX_TOKEN_LENGTH = 512;
const SUCCESS_PAUSE_MS = 800;

export function KsefSetupWizard({ environment, initialNip = "", onComplete, onCancel }: KsefSetupWizardProps) {
  const { t } = useTranslation();
  const [step, setStep] = useState(1);
  const [nip, setNip] = useState(initialNip.replace(/\D/g, "").slice(0, 10));
  const [method, setMethod] = useState<"token" | "certificate">("token");
  const [token, setToken] = useState("");
  const [certPath, setCertPath] = useState("");
  const [validating, setValidating] = useState(false);
  // The reason of a failed check as the service or the transport gave it ("" when none), or null.
  const [error, setError] = useState<string | null>(null);
  const [validated, setValidated] = useState(false);
  const nipField = useRef<HTMLInputElement>(null);
  const done = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => nipField.current?.focus(), []);
  useEffect(() => () => {
    if (done.current) clearTimeout(done.current);
  }, []);

  const nipCheck = validateNip(nip);
  const canNext = step === 1 ? nipCheck.valid : step === 3 ? (method === "token" ? token.length >= 1 && token.length <= MAX_TOKEN_LENGTH : certPath !== "") : step === 2;

  const next = () => {
    if (!canNext) return;
    if (step === 3 && method === "certificate") {
      onComplete({ nip, method: "certificate", certPath });
      return;
    }
    setStep(step + 1);
  };
  const back = () => {
    setError(null);
    setValidated(false);
    setStep(step - 1);
  };

  const pickCertificate = async () => {
    const picked = await open({ multiple: false, filters: [{ name: "Certificates", extensions: ["p12", "pem"] }] });
    if (typeof picked === "string" && picked !== "") setCertPath(picked);
  };

  const check = async () => {
    setValidating(true);
    setError(null);
    try {
      const result = await validateKsefToken(token, environment, nip);
      if (result.valid) {
        setValidated(true);
        done.current = setTimeout(() => onComplete({ nip, method: "token", token }), SUCCESS_PAUSE_MS);
      } else {
        setError(result.error ?? "");
      }
    } catch (e) {
      setError(e instanceof Error ? e.message : "");
    } finally {
      setValidating(false);
    }
  };

  const nipMessage = nip === "" ? null : nipCheck.valid ? t("ksef.wizard.nipValid") : nip.length < 10 ? t("ksef.wizard.nipTooShort") : t("ksef.wizard.nipInvalid");
  const showBack = step === 2 || step === 3 || (step === 4 && !validating && !validated);

  return (
    <div className="ksef-wizard" data-testid="ksef-wizard">
      <div className="ksef-wizard-progress">
        <ol className="ksef-wizard-dots" aria-hidden="true">
          {[1, 2, 3, 4].map((n) => (
            <li key={n} className={n === step ? "active" : n < step ? "completed" : ""} />
          ))}
        </ol>
        <span className="muted">{t("ksef.wizard.stepOf", { step, total: 4 })}</span>
      </div>

      {step === 1 && (
        <div className="ksef-wizard-step">
          <h3>{t("ksef.wizard.nipTitle")}</h3>
          <p className="muted">{t("ksef.wizard.nipDescription")}</p>
          <label className="settings-field">
            {t("ksef.wizard.nipLabel")}
            <input
              ref={nipField}
              name="ksef_nip"
              inputMode="numeric"
              placeholder="0000000000"
              value={nip}
              aria-invalid={nip !== "" && !nipCheck.valid}
              onChange={(e) => setNip(e.target.value.replace(/\D/g, "").slice(0, 10))}
            />
          </label>
          {nipMessage && (
            <p className={nipCheck.valid ? "ksef-field-ok" : "ksef-field-error"} role={nipCheck.valid ? "status" : "alert"} data-testid="ksef-nip-message">
              {nipMessage}
            </p>
          )}
        </div>
      )}

      {step === 2 && (
        <div className="ksef-wizard-step">
          <h3>{t("ksef.wizard.authTitle")}</h3>
          <p className="muted">{t("ksef.wizard.authDescription")}</p>
          <div className="settings-cards">
            {(["token", "certificate"] as const).map((m) => (
              <button key={m} type="button" className="settings-card ksef-choice" aria-pressed={method === m} onClick={() => setMethod(m)}>
                <strong>{t(m === "token" ? "ksef.wizard.authToken" : "ksef.wizard.authCert")}</strong>
                <span className="muted">{t(m === "token" ? "ksef.wizard.authTokenDesc" : "ksef.wizard.authCertDesc")}</span>
              </button>
            ))}
          </div>
        </div>
      )}

      {step === 3 && method === "token" && (
        <div className="ksef-wizard-step">
          <h3>{t("ksef.wizard.tokenTitle")}</h3>
          <p className="muted">{t("ksef.wizard.tokenDescription")}</p>
          <label className="settings-field settings-field--wide">
            {t("ksef.wizard.tokenLabel")}
            <textarea
              name="ksef_token"
              rows={4}
              className="ksef-token"
              placeholder={t("ksef.wizard.tokenPlaceholder")}
              value={token}
              onChange={(e) => setToken(e.target.value.slice(0, MAX_TOKEN_LENGTH))}
            />
          </label>
          <span className="muted" data-testid="ksef-token-count">
            {token.length}/{MAX_TOKEN_LENGTH}
          </span>
        </div>
      )}

      {step === 3 && method === "certificate" && (
        <div className="ksef-wizard-step">
          <h3>{t("ksef.wizard.certTitle")}</h3>
          <p className="muted">{t("ksef.wizard.certDescription")}</p>
          <button type="button" className="btn" onClick={pickCertificate}>
            {t("ksef.wizard.certSelect")}
          </button>
          {certPath && <code data-testid="ksef-cert-path">{certPath}</code>}
        </div>
      )}

      {step === 4 && (
        <div className="ksef-wizard-step">
          <h3>{t("ksef.wizard.validateTitle")}</h3>
          <p className="muted">{t("ksef.wizard.validateDescription", { environment: t(ksefEnvironmentLabel(environment)) })}</p>
          {!validating && !validated && error === null && (
            <button type="button" className="btn btn-primary" onClick={check}>
              {t("ksef.wizard.validateBtn")}
            </button>
          )}
          {validating && (
            <p role="status" className="muted">
              <span className="ksef-spinner" aria-hidden="true" /> {t("ksef.wizard.validating")}
            </p>
          )}
          {validated && (
            <p role="status" className="ksef-field-ok">
              {t("ksef.wizard.validateSuccess")}
            </p>
          )}
          {error !== null && !validating && (
            <>
              {/* The section's own words first; the reason after them is the service's or the transport's text. */}
              <p role="alert" className="ksef-field-error" data-testid="ksef-validation-error">
                {t("ksef.wizard.validationFailed")}
                {error && <span translate="no">: {error}</span>}
              </p>
              <button type="button" className="btn" onClick={check}>
                {t("ksef.wizard.retryValidation")}
              </button>
            </>
          )}
        </div>
      )}

      <div className="settings-actions ksef-wizard-footer">
        <button type="button" className="btn" onClick={onCancel}>
          {t("common.cancel")}
        </button>
        {showBack && (
          <button type="button" className="btn" onClick={back}>
            {t("common.back")}
          </button>
        )}
        {step <= 3 && (
          <button type="button" className="btn btn-primary" onClick={next} disabled={!canNext}>
            {t("common.next")}
          </button>
        )}
      </div>
    </div>
  );
}
