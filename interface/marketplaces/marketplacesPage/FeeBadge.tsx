// The effective fee of a listing: one decimal, "%", and where it comes from.
import { useTranslation } from "react-i18next";
import { formatNumber } from "../../shell/format";
import type { FeeSource } from "./listingFees";

export function FeeBadge({ feePct, source }: { feePct: number; source: FeeSource }) {
  const { t, i18n } = useTranslation();
  return (
    <span className={`mp-fee mp-fee-${source}`}>
      {formatNumber(feePct, 1, i18n.language)} % <span className="mp-fee-source">{t(`marketplaces.fee_source_${source}`)}</span>
    </span>
  );
}
