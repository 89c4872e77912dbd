// The outcome of the tax file's checks: errors (the first 20) and warnings
// (the first 10), each with its field and, for a row, the row's number.
import { useTranslation } from "react-i18next";
import { CheckCircle2, XCircle } from "lucide-react";
import { jpkIssueLines, type JpkValidationIssue, type JpkValidationResult } from "./jpkChecks";

const MAX_ERRORS = 20;
const MAX_WARNINGS = 10;

function IssueList({ issues, limit, tone }: { issues: JpkValidationIssue[]; limit: number; tone: "error" | "warning" }) {
  const { more } = jpkIssueLines(issues, limit);
  return (
    <ul className={`jpk-issues jpk-issues--${tone}`}>
      {issues.slice(0, limit).map((issue, i) => (
        <li key={i}>
          <code>[{issue.field}]</code> {issue.message}
          {issue.record_index === undefined ? "" : ` (wiersz ${issue.record_index + 1})`}
        </li>
      ))}
      {more && <li className="muted">{more}</li>}
    </ul>
  );
}

export function JpkCheckResult({ result }: { result: JpkValidationResult }) {
  const { t } = useTranslation();
  return (
    <section className="fin-card" data-testid="jpk-check-result" aria-label={t("jpk.validationResults")}>
      <h3 >
        {result.valid ? <CheckCircle2 className="jpk-ok" aria-hidden="true" /> : <XCircle className="jpk-bad" aria-hidden="true" />}
        {t("jpk.validationResults")}
      </h3>
      {result.valid && result.warnings.length === 0 && <p className="jpk-ok">✓ {t("jpk.validationAllOk")}</p>}
      {result.errors.length > 0 && (
        <>
          <h4>
            {t("jpk.errors")} ({result.errors.length})
          </h4>
          <IssueList issues={result.errors} limit={MAX_ERRORS} tone="error" />
        </>
      )}
      {result.warnings.length > 0 && (
        <>
          <h4>
            {t("jpk.warnings")} ({result.warnings.length})
          </h4>
          <IssueList issues={result.warnings} limit={MAX_WARNINGS} tone="warning" />
        </>
      )}
    </section>
  );
}
