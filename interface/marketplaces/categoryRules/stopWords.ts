// Words too common to tell a model's kind: English, Polish and trade words.
export const STOP_WORDS: ReadonlySet<string> = new Set([
  // English
  "the", "and", "for", "with", "from", "this", "that", "are", "was", "has", "have", "been", "will", "can", "not", "but",
  "all", "any", "each", "its", "also", "than", "into", "only", "other", "some", "such", "more", "very", "just", "about",
  "over", "after", "before", "between", "through", "under", "again", "then", "here", "there", "when", "where", "which",
  "while", "who", "whom", "what", "how", "why", "both", "few", "most", "own", "same", "too",
  // Polish
  "nie", "tak", "jest", "się", "ale", "jak", "lub", "czy", "dla", "pod", "nad", "bez", "przy", "przez", "przed", "między",
  "oraz", "albo", "więc", "już", "jeszcze", "tylko", "też", "także", "bardzo", "może", "tego", "ten", "tam", "tutaj",
  "kiedy", "gdzie", "który", "która", "które", "jego", "jej", "ich", "nas", "mnie", "tobie", "sobie", "być", "mieć",
  "będzie", "został", "została", "zostało",
  // trade words
  "druk", "print", "printed", "model", "plik", "file", "sztuk", "szt",
]);
