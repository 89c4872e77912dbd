// Linking a printer-cloud account: a login (or, for Prusa Connect, a checked
// API key) and the account stored with its tokens sealed.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { saveCloudAccount, type CloudPlatform } from "../clouds/cloudAccounts";
import { listPrusaConnectPrinters, loginAnycubic, loginBambu, prusaAccountLabel } from "../clouds/cloudClient";

export interface AddCloudAccountDialogProps {
  open: boolean;
  accountId: string;
  platform: CloudPlatform;
  onClose(): void;
  onAdded(): void;
}

type Linked = { email: string; accessToken: string; refreshToken?: string; expiresIn?: number } | { error: string };

async function linkAccount(platform: CloudPlatform, email: string, password: string, apiKey: string): Promise<Linked> {
  if (platform === "prusa_connect") {
    const checked = await listPrusaConnectPrinters(apiKey);
    return checked.success ? { email: await prusaAccountLabel(apiKey), accessToken: apiKey } : { error: checked.error };
  }
  if (platform === "bambu_lab") {
    const login = await loginBambu(email, password);
    return login.success ? { email, accessToken: login.accessToken, refreshToken: login.refreshToken, expiresIn: login.expiresIn } : { error: login.error };
  }
  const login = await loginAnycubic(email, password);
  return login.success ? { email, accessToken: login.token } : { error: login.error };
}

export function AddCloudAccountDialog({ open, accountId, platform, onClose, onAdded }: AddCloudAccountDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    try {
      const linked = await linkAccount(platform, email.trim(), password, apiKey.trim());
      if ("error" in linked) {
        toast.error(linked.error || t("cloudPrinters.errors.loginFailed"));
        return;
      }
      await saveCloudAccount(accountId, { platform, ...linked });
      toast.success(t("cloudPrinters.connectionSuccess"));
      setEmail("");
      setPassword("");
      setApiKey("");
      onAdded();
    } catch {
      toast.error(t("cloudPrinters.errors.networkError"));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <>
      <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
      <button type="submit" className="btn btn-primary" disabled={busy}>{busy ? t("common.loading") : t("cloudPrinters.buttons.login")}</button>
    </>
  );
  return (
    <Modal open={open} size="sm" title={t("cloudPrinters.addAccount")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="fleet-form">
        {platform === "prusa_connect" ? (
          <label className="fleet-field wide">{t("cloudPrinters.apiKey")}
            <input name="api_key" type="password" autoComplete="off" required value={apiKey} onChange={(e) => setApiKey(e.target.value)} />
          </label>
        ) : (
          <>
            <label className="fleet-field wide">{t("cloudPrinters.email")}
              <input name="email" type="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
            </label>
            <label className="fleet-field wide">{t("cloudPrinters.password")}
              <input name="password" type="password" autoComplete="off" required value={password} onChange={(e) => setPassword(e.target.value)} />
            </label>
          </>
        )}
      </div>
    </Modal>
  );
}
