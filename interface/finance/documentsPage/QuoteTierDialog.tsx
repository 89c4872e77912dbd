// Which of a quote's quantity tiers the customer took: the pro forma or invoice
// issued from the quote carries that tier's line alone.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useOpening } from "../../shell/components/useOpening";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { formatCurrency } from "../../shell/format";
import type { DocumentRecord } from "../documents";
import type { QuoteTier } from "../quoteTierChoice";

export interface TierChoice {
  quote: DocumentRecord;
  target: "PRO" | "FV";
  tiers: QuoteTier[];
}

export function QuoteTierDialog({ choice, onClose, onConvert }: {
  choice: TierChoice | null; onClose(): void; onConvert(choice: TierChoice, tierPosition: number | undefined): Promise<unknown>;
}) {
  const { t, i18n } = useTranslation();
  const [position, setPosition] = useState<number | undefined>(undefined);
  const { saving, save } = useSavingAction();
  useOpening(!!choice, choice, () => setPosition(undefined));
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (choice) await save(() => onConvert(choice, position), onClose);
  };
  const currency = choice?.quote.currency || "PLN";
  return (
    <Modal open={!!choice} size="md" title={t("documents.quote.tierTitle")} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("documents.quote.tierConfirm")} />}>
      <fieldset className="sales-form tier-choice">
        <legend>{t("documents.quote.tierPrompt", { number: choice?.quote.doc_number ?? "" })}</legend>
        {choice?.tiers.map((tier) => (
          <label key={tier.position} className="tier-option">
            <input type="radio" name="tier" value={tier.position} checked={position === tier.position} onChange={() => setPosition(tier.position)} />
            {t("documents.quote.tierOption", {
              qty: tier.quantity, description: tier.description, gross: formatCurrency(tier.gross_amount, currency, i18n.language),
            })}
          </label>
        ))}
      </fieldset>
    </Modal>
  );
}
