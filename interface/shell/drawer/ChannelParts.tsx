// Loading lines of the drawer channels while their first page is read.

export function SkeletonLines({ count }: { count: number }) {
  return (
    <div className="skeleton-lines" aria-busy="true" data-testid="channel-loading">
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="skeleton-line" />
      ))}
    </div>
  );
}
