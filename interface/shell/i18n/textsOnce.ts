// A page of rows asks for the same few texts in every row (a status, a button's name), and a
// lookup costs tens of microseconds (fallbacks, plurals, the notices' record of lookups): a
// table's cells look each one up once. Made anew with the columns, so with each language.

/** `look` remembered per key: the first call for a key looks it up, the others answer its text. */
export function textsOnce(look: (key: string) => string): (key: string) => string {
  const texts = new Map<string, string>();
  return (key) => {
    let text = texts.get(key);
    if (text === undefined) {
      text = look(key);
      texts.set(key, text);
    }
    return text;
  };
}
