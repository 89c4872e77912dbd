// Whether an order's delivery address is complete, and what it lacks.
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { addressOf, type ShippingOrderRow } from "../shipping/shippingQueries";
import { validateShippingAddress } from "../shipping/shippingRules";

export function AddressDialog({ order, onClose }: { order: ShippingOrderRow | null; onClose(): void }) {
  const { t } = useTranslation();
  const check = order ? validateShippingAddress(addressOf(order)) : null;
  const footer = <button type="button" className="btn" onClick={onClose}>{t("common.close")}</button>;
  return (
    <Modal open={order !== null} title={t("shipping.validateAddress")} onClose={onClose} footer={footer}>
      {check && (check.valid ? (
        <p className="mp-alert mp-alert-success" role="status">{t("shipping.addressValid")}</p>
      ) : (
        <div className="mp-alert mp-alert-danger" role="alert">
          <p>{t("shipping.addressInvalid")}</p>
          <ul>{check.missingFields.map((field) => <li key={field}>{t(`shipping.field_${field}`, field)}</li>)}</ul>
        </div>
      ))}
    </Modal>
  );
}
