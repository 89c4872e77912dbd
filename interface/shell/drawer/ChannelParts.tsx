// Loading lines of the drawer channels while their first page is read.
import { Skeleton } from "../components/Skeleton";

export function SkeletonLines({ count }: { count: number }) {
  return <Skeleton variant="line" count={count} />;
}
