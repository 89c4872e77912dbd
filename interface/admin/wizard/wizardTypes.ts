export interface StepProps {
  stepIndex: number;
  totalSteps: number;
  onNext(): void;
  onBack(): void;
  /** Given to optional steps only. */
  onSkip?: () => void;
}
