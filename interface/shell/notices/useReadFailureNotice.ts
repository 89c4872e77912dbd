// A list's failed read as a notice in words (see `readFailureText`): the `onError` of the kit's paged lists.
import { useTranslation } from "react-i18next";
import { readFailureText } from "./errorText";
import { useToast } from "./ToastProvider";

export function useReadFailureNotice(): (error: unknown) => void {
  const { t } = useTranslation();
  const toast = useToast();
  return (error) => toast.error(readFailureText(error, t));
}
