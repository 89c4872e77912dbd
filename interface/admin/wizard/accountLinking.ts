// The wizard's printer-cloud linking: a sign-in (or key check) with the cloud,
// then the account stored with its token. Failures are thrown as their texts.
import { saveCloudAccount, type CloudPlatform } from "../../printers/clouds/cloudAccounts";
import { listPrusaConnectPrinters, loginAnycubic, loginBambu } from "../../printers/clouds/cloudClient";

export interface LinkFields {
  email: string;
  password: string;
  apiKey: string;
}

async function signInFor(platform: CloudPlatform, f: LinkFields): Promise<{ email: string; token: string }> {
  if (platform === "prusa_connect") {
    const key = f.apiKey.trim();
    if (!key) throw new Error("API key is required");
    const result = await listPrusaConnectPrinters(key);
    if (!result.success) throw new Error(result.error || "Login failed");
    return { email: "Prusa Connect", token: key };
  }
  const email = f.email.trim();
  if (!email || !f.password) throw new Error("Email and password are required");
  if (platform === "bambu_lab") {
    const result = await loginBambu(email, f.password);
    if (!result.success || !result.accessToken) throw new Error((!result.success && result.error) || "Login failed");
    return { email, token: result.accessToken };
  }
  const result = await loginAnycubic(email, f.password);
  if (!result.success || !result.token) throw new Error((!result.success && result.error) || "Login failed");
  return { email, token: result.token };
}

/** Signs in with the cloud and stores the account for the user. */
export async function linkCloudAccount(userId: string | null, platform: CloudPlatform, fields: LinkFields): Promise<void> {
  if (!userId) throw new Error("No authenticated user");
  const { email, token } = await signInFor(platform, fields);
  await saveCloudAccount(userId, { platform, email, displayName: email, accessToken: token });
}
