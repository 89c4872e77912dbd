// A lasting bar once the page's connection to the host is gone for good: every
// later call would fail, so the page says so instead of failing them one by one.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { hostClient, type HostClient } from "../host";

function currentClient(): HostClient | null {
  try {
    return hostClient();
  } catch {
    return null; // no host (a test without one): nothing to watch
  }
}

export function ConnectionLostBanner({ client }: { client?: HostClient }) {
  const { t } = useTranslation();
  const [lost, setLost] = useState(false);
  useEffect(() => (client ?? currentClient())?.onConnectionLost(() => setLost(true)), [client]);
  if (!lost) return null;
  return (
    <div className="connection-lost" role="alert">
      <span>{t("common.connectionLost")}</span>
      <button type="button" className="btn btn-primary" onClick={() => window.location.reload()}>
        {t("common.reloadPage")}
      </button>
    </div>
  );
}
