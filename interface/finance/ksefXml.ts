// E-invoices of the national e-invoicing service: build, check and read.
export {
  buildKsefInvoiceXml, ksefSchemaInfo, precheckKsefInvoice, renderKsefInvoiceXml,
  type KsefBuildOptions, type KsefBuildResult, type KsefCorrectedInvoice, type KsefDocumentInput, type KsefExemptionBasis, type KsefFieldError,
  type KsefLineInput, type KsefSchemaInfo, type KsefSchemaVersion, type KsefSeller,
} from "./ksefXmlBuild";
export { checkKsefRequiredElements, validateKsefXml, type KsefXmlCheckResult, type KsefXmlIssue } from "./ksefXmlCheck";
export { parseKsefInvoiceLines, parseKsefInvoiceXml, type KsefParseResult, type ParsedKsefDocument, type ParsedKsefLine } from "./ksefXmlParse";
export { escapeXml, isValidIsoDate, toFixedString, toXmlDate, unescapeXml } from "./ksefXmlText";
