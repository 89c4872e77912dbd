import PrintersPage from "../../printers/printersPage/PrintersPage";
export default function JobsPage() {
  return <PrintersPage />;
}
