// The optimisation agents as one import for pages.
export { runOptimization, cancelOptimization, useOptimizationAgents, costSettingsFrom } from "./optimizationAgents";
export { getAgentHistory, applyAgentSchedule, dismissAgentRun } from "./agentHistory";
export { evaluateCost, naiveCost, zeroAnalysis, defaultCostSettings, type CostAnalysis, type CostSettings } from "./costOptimizer";
export { autoScheduleNewOrder } from "./autoSchedule";
export * from "./optimizationTypes";
