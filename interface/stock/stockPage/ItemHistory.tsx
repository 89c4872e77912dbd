// One item's newest movements and its running balance.
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { EmptyState } from "../../shell/components/EmptyState";
import { formatDateTime, formatNumber } from "../../shell/format";
import { getItemBalance, getItemMovements, type MovementRecord } from "../../production/stockLedger";
import { useAccountRows } from "../useAccountRows";

export interface ItemHistoryProps {
  accountId: string;
  itemId: string;
  /** How the list named the item. */
  itemName: string;
  lastMutation: number;
  onBack(): void;
}

export function ItemHistory({ accountId, itemId, itemName, lastMutation, onBack }: ItemHistoryProps) {
  const { t, i18n } = useTranslation();
  const { data } = useAccountRows(
    async () => ({ balance: await getItemBalance(accountId, itemId), movements: await getItemMovements(accountId, itemId, 50) }),
    { balance: 0, movements: [] as MovementRecord[] }, [accountId, itemId, lastMutation],
    (error) => console.error("[MovementLedgerTab] item history error:", error),
  );
  return (
    <div className="stock-tab">
      <button type="button" className="btn stock-back" onClick={onBack}><ArrowLeft size={14} aria-hidden="true" /> {t("common.back")}</button>
      <h2 className="stock-subtitle">{t("movementLedgerPage.itemHistory")}: <span translate="no">{itemName}</span></h2>
      <div className="stock-card">
        <span className="muted">{t("movementLedgerPage.runningBalance")}</span>
        <strong data-testid="running-balance">{formatNumber(data.balance, 2, i18n.language)}</strong>
      </div>
      {data.movements.length === 0 ? <EmptyState title={t("common.empty")} /> : (
        <ul className="stock-history">
          {data.movements.map((m) => (
            <li key={m.id}>
              <span>{formatDateTime(m.timestamp, i18n.language)}</span>
              <span>{t(`movementLedgerPage.type_${m.movementType}`)}</span>
              <span className="num">{formatNumber(m.quantity, 2, i18n.language)}</span>
              <span translate="no">{m.notes ?? ""}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
