// Runs a call a few times and prints each time and the best.
export async function timed(label, runs, fn, decimals = 1) {
  const ms = [];
  let result;
  for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    result = await fn();
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  console.log(`  ${label}: ${ms.map((x) => x.toFixed(decimals)).join(", ")} ms; best ${Math.min(...ms).toFixed(decimals)} ms`);
  return result;
}
