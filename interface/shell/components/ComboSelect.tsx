import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";

export interface ComboSelectProps {
  value: string;
  onChange: (value: string) => void;
  options: string[];
  placeholder?: string;
  className?: string;
}

/** A free-text field that suggests options; any text is accepted. */
export function ComboSelect({ value, onChange, options, placeholder, className }: ComboSelectProps) {
  const [open, setOpen] = useState(false);
  const [filter, setFilter] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const listId = useId();

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const needle = (filter || value).toLocaleLowerCase();
  const shown = options.filter((option) => option.toLocaleLowerCase().includes(needle));

  const close = () => {
    setOpen(false);
    setFilter("");
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" || event.key === "Tab") close();
  };

  return (
    <div ref={box} className={["combo-select", className].filter(Boolean).join(" ")}>
      <input
        type="text"
        role="combobox"
        aria-expanded={open}
        aria-controls={listId}
        aria-autocomplete="list"
        value={value}
        placeholder={placeholder}
        onFocus={() => {
          setFilter("");
          setOpen(true);
        }}
        onChange={(event) => {
          setFilter(event.target.value);
          onChange(event.target.value);
          setOpen(true);
        }}
        onKeyDown={onKeyDown}
      />
      {open && shown.length > 0 && (
        <ul id={listId} role="listbox" className="combo-select-list">
          {shown.map((option) => (
            <li
              key={option}
              role="option"
              aria-selected={option === value}
              className={option === value ? "combo-option combo-option--selected" : "combo-option"}
              // On press, before the field's blur, so the choice is not lost.
              onMouseDown={(event) => {
                event.preventDefault();
                onChange(option);
                close();
              }}
            >
              {option}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
