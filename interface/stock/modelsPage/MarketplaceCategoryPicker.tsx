// Chooses a category of one marketplace from its cached tree; without a tree,
// what is typed is taken as both id and path.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { listPlatformCategories, matchingCategories, type PlatformCategory } from "../models";

export interface MarketplaceCategoryPickerProps {
  platform: string;
  value: string;
  onChange(externalId: string, fullPath: string): void;
}

export function MarketplaceCategoryPicker({ platform, value, onChange }: MarketplaceCategoryPickerProps) {
  const { t } = useTranslation();
  const [all, setAll] = useState<PlatformCategory[] | null>(null);
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    listPlatformCategories(platform).then(setAll, () => setAll([]));
  }, [platform]);
  useEffect(() => {
    if (!open) return;
    const away = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", away);
    return () => document.removeEventListener("mousedown", away);
  }, [open]);

  if (all === null) return null;
  if (all.length === 0) {
    return (
      <div className="category-picker">
        <input aria-label={t("marketplaces.selectCategory")} placeholder={t("marketplaces.selectCategory")} value={text} onChange={(e) => setText(e.target.value)} />
        <button type="button" className="btn" disabled={!text.trim()} onClick={() => onChange(text.trim(), text.trim())}>{t("common.confirm")}</button>
      </div>
    );
  }
  const found = matchingCategories(all, text);
  return (
    <div className="category-picker" ref={box}>
      <input role="combobox" aria-expanded={open} aria-label={t("marketplaces.selectCategory")}
        placeholder={open ? t("marketplaces.searchCategories") : value || t("marketplaces.selectCategory")} value={text}
        onFocus={() => setOpen(true)} onChange={(e) => {
          setText(e.target.value);
          setOpen(true);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape" || e.key === "Tab") setOpen(false);
        }} />
      {open && (
        <ul role="listbox" className="category-picker-list">
          {found.length === 0 ? <li className="muted">{t("common.empty")}</li> : found.map((c) => (
            <li key={c.external_id} role="option" aria-selected={c.external_id === value} tabIndex={-1}
              onMouseDown={(e) => e.preventDefault()} onClick={() => {
                onChange(c.external_id, c.full_path);
                setOpen(false);
                setText("");
              }} translate="no">{c.full_path}</li>
          ))}
        </ul>
      )}
    </div>
  );
}
