export function ModuleLoading() {
  return (
    <div className="module-loading" role="status">
      <div className="spinner" aria-hidden="true" />
      <span>Ładowanie modułu…</span>
    </div>
  );
}
