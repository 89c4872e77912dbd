// The one print style of every document: an A4 page with printed colours exact.
export const documentStyles = `
@page { size: A4; margin: 15mm 20mm; }
* { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
body { font-family: "Segoe UI", Arial, Helvetica, sans-serif; font-size: 10pt; color: #222; line-height: 1.4; margin: 0; }
.doc-title { font-size: 16pt; font-weight: bold; border-bottom: 2px solid #333; padding-bottom: 6px; margin: 0 0 12px; }
.proforma-mark { font-size: 28pt; font-weight: bold; text-transform: uppercase; letter-spacing: 0.3em; color: rgba(220, 38, 38, 0.18); margin: 0 0 12px; }
.parties { width: 100%; border-collapse: collapse; margin-bottom: 12px; }
.parties td { width: 50%; vertical-align: top; padding: 6px 10px; }
.parties td.seller { border-right: 1px solid #eee; }
.party-label { font-size: 8pt; text-transform: uppercase; color: #666; }
.party-name { font-size: 11pt; font-weight: bold; }
.party-details { font-size: 9pt; color: #444; }
.data-table { width: 100%; border-collapse: collapse; font-size: 9pt; margin-bottom: 12px; }
.data-table td { border: 1px solid #ddd; padding: 4px 6px; }
.data-table td.label { width: 140px; background: #f5f5f5; }
.items-title { font-size: 10pt; margin: 8px 0 4px; }
.correction-of { font-size: 9pt; margin: 2px 0; }
.items { width: 100%; border-collapse: collapse; margin-bottom: 12px; }
.items th { font-size: 8pt; text-transform: uppercase; font-weight: bold; background: #f0f0f0; border: 1px solid #ccc; padding: 4px; text-align: left; }
.items td { font-size: 9pt; border: 1px solid #ccc; padding: 4px; }
.items td.num, .items th.num { text-align: right; }
.items .gross-price { font-size: 8pt; color: #666; }
.totals { width: 45%; margin-left: 55%; border-collapse: collapse; margin-bottom: 12px; }
.totals td { font-size: 9pt; border-bottom: 1px solid #eee; padding: 4px 6px; }
.totals td.num { text-align: right; }
.totals tr.grand td { font-size: 11pt; font-weight: bold; background: #f0f0f0; border: 1px solid #ccc; }
.totals tr.rate td { font-size: 8pt; color: #666; }
.mpp-box { font-weight: bold; border: 1px solid #c00; background: #fff3f3; padding: 6px 10px; margin-bottom: 12px; }
.footer-block { font-size: 8pt; color: #666; border-top: 1px solid #ccc; padding-top: 6px; margin-top: 12px; white-space: pre-wrap; }
.legal-note { font-size: 8pt; font-style: italic; color: #666; border: 1px solid #ddd; padding: 6px 10px; margin-top: 12px; }
.section-heading { font-size: 11pt; color: #333; margin: 20px 0 6px; }
.cost-total td { font-weight: bold; background: #f0f0f0; }
.views { display: grid; grid-template-columns: 1fr 1fr; gap: 8mm; break-inside: avoid; page-break-inside: avoid; }
.views img { width: 100%; border: 1px solid #ddd; display: block; }
.views figcaption { font-size: 8pt; text-align: center; }
.no-views { font-style: italic; }
.terms { border: 1px solid #ddd; padding: 6px 10px; white-space: pre-wrap; }
.doc-ref { text-align: center; font-size: 8pt; margin-top: 12px; }
.generated { text-align: center; font-size: 7pt; color: #aaa; margin-top: 16px; }
`;

export const styleElement = () => `<style>${documentStyles}</style>`;
