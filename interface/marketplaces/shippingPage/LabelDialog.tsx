// One order's label: the carrier, for InPost a parcel locker from the search.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Loader2, Search } from "lucide-react";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { createShippingLabel, searchParcelLockers, type ParcelLocker } from "../shipping/shipping";
import { CARRIERS, carrierNames, type Carrier } from "../shipping/shippingRules";
import type { ShippingOrderRow } from "../shipping/shippingQueries";

export interface LabelDialogProps {
  userId: string;
  order: ShippingOrderRow | null;
  onClose(): void;
  onCreated(): void;
}

export function LabelDialog({ userId, order, onClose, onCreated }: LabelDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [carrier, setCarrier] = useState<Carrier>("inpost");
  const [locker, setLocker] = useState("");
  // The search and its results stay from one opening to the next.
  const [lockerSearch, setLockerSearch] = useState("");
  const [lockers, setLockers] = useState<ParcelLocker[]>([]);
  const [searching, setSearching] = useState(false);
  const [busy, setBusy] = useState(false);
  const [openedFor, setOpenedFor] = useState<string | null>(null);
  if (order && openedFor !== order.id) {
    setOpenedFor(order.id);
    setCarrier("inpost");
    setLocker("");
  }
  if (!order && openedFor !== null) setOpenedFor(null);

  const search = async () => {
    if (!lockerSearch.trim()) return;
    setSearching(true);
    setLockers(await searchParcelLockers(lockerSearch));
    setSearching(false);
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!order || busy) return;
    setBusy(true);
    try {
      await createShippingLabel(userId, order.id, carrier, { paczkomatId: carrier === "inpost" && locker ? locker : null });
      toast.success(t("shipping.labelGenerated"));
      onCreated();
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t("shipping.labelError"));
    } finally {
      setBusy(false);
    }
  };
  const footer = (
    <>
      <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
      <button type="submit" className="btn btn-primary" disabled={busy}>{busy && <Loader2 size={14} className="spin" aria-hidden="true" />} {t("shipping.generate")}</button>
    </>
  );
  return (
    <Modal open={order !== null} title={t("shipping.generateLabel")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="mp-form">
        <label className="mp-field">{t("shipping.carrier")}
          <select name="carrier" value={carrier} onChange={(e) => setCarrier(e.target.value as Carrier)}>
            {CARRIERS.map((c) => <option key={c} value={c}>{carrierNames[c]}</option>)}
          </select>
        </label>
        {carrier === "inpost" && (
          <div className="mp-field">
            <span>{t("shipping.paczkomat")}</span>
            <div className="mp-picker-search">
              <input type="search" aria-label={t("shipping.searchPaczkomat")} placeholder={t("shipping.searchPaczkomat")} value={lockerSearch} onChange={(e) => setLockerSearch(e.target.value)} />
              <button type="button" className="icon-btn" aria-label={t("common.search")} title={t("common.search")} disabled={searching} onClick={() => void search()}>
                {searching ? <Loader2 size={14} className="spin" aria-hidden="true" /> : <Search size={14} aria-hidden="true" />}
              </button>
            </div>
            {lockers.length > 0 && (
              <select aria-label={t("shipping.paczkomat")} value={locker} onChange={(e) => setLocker(e.target.value)}>
                <option value="">{t("shipping.selectPaczkomat")}</option>
                {lockers.map((l) => <option key={l.id} value={l.id}>{l.id} — {l.street}, {l.city}</option>)}
              </select>
            )}
          </div>
        )}
      </div>
    </Modal>
  );
}
