import { useId } from "react";

export interface SettingsNumberFieldProps {
  name: string;
  label: string;
  value: string;
  onChange: (text: string) => void;
  step?: number;
  min?: number;
  max?: number;
  disabled?: boolean;
  /** Text of what is wrong with the value, shown under the field. */
  error?: string | null;
}

/** A labelled number box whose text is kept as typed, so that a refused value stays on screen. */
export function SettingsNumberField({ name, label, value, onChange, step, min, max, disabled, error }: SettingsNumberFieldProps) {
  const errorId = useId();
  return (
    <label className="settings-field">
      {label}
      <input
        type="number"
        name={name}
        value={value}
        step={step}
        min={min}
        max={max}
        disabled={disabled}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        onChange={(e) => onChange(e.target.value)}
      />
      {error && (
        <span id={errorId} className="settings-field-error" role="alert">
          {error}
        </span>
      )}
    </label>
  );
}
