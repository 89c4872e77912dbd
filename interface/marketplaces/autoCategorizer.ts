// Marketplace categories for the catalogue's models from keyword rules:
// the rules, suggestions and mappings, learning and the bulk run.
export { loadRules, createRule, updateRule, deleteRule, seedDefaultRules, type CategoryRule } from "./categoryRules/ruleStore";
export {
  autoCategorize, saveAutoCategories, getModelCategories, setModelCategory, removeModelCategory,
  type CategorySuggestion, type ModelCategoryMapping,
} from "./categoryRules/modelMappings";
export { learnFromManualChange } from "./categoryRules/ruleLearning";
export { extractKeywords } from "./categoryRules/keywords";
export { bulkCategorize, type BulkCategorizeResult } from "./categoryRules/bulkCategorize";
export { DEFAULT_RULES } from "./categoryRules/defaultRules";
export { STOP_WORDS } from "./categoryRules/stopWords";
