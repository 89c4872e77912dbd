import { useEffect, useState } from "react";

/**
 * The form of a section: starts from its defaults and takes the account's
 * stored values once read (again when the account changes). A failed read
 * leaves the defaults on screen.
 */
export function useAccountForm<F>(userId: string | undefined, defaults: () => F, load: (userId: string) => Promise<F | null>) {
  const [form, setForm] = useState<F>(defaults);
  const [loaded, setLoaded] = useState(false);
  useEffect(() => {
    if (!userId) return;
    let live = true;
    setForm(defaults());
    setLoaded(false);
    load(userId).then(
      (stored) => {
        if (!live) return;
        if (stored) setForm(stored);
        setLoaded(true);
      },
      (error) => {
        console.warn("[Settings] section values could not be read:", error);
        if (live) setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read again for another account only
  }, [userId]);
  return [form, setForm, loaded] as const;
}
