// The one module through which the interface reaches AI services: the provider
// catalogue, the user's keys and defaults, generation and the listing prompt.
export * from "./ai/aiProviderConfigs";
export * from "./ai/aiGeneration";
export * from "./ai/listingPrompt";
