// A list's search that the host cannot read, as a user makes it: a paste of a text cut inside an
// emoji's surrogate pair (as slice() cuts it). The list says so in words, in a notice and in place
// of its rows, and no row of the search before stays under the refused text.

/** Puts `text` into the box as a paste does, replacing what it holds. */
export function pasteInto(box, text) {
  return box.evaluate((field, pasted) => {
    field.focus();
    field.select();
    document.execCommand("insertText", false, pasted);
  }, text);
}

/** `rows`: the list's rows; `typed`: a text whose rows the list shows before the paste. The texts are the Polish ones. */
export async function checkRefusedSearch(page, { box, rows, typed }) {
  await box.fill(typed);
  await rows.first().waitFor();
  await pasteInto(box, `${typed} 😀`.slice(0, typed.length + 2));
  await page.locator(".toast").filter({ hasText: "uszkodzony znak" }).first().waitFor();
  await page.getByText("Nie udało się odczytać listy").waitFor();
  const left = await rows.allTextContents();
  if (left.length !== 0) throw new Error(`rows of the search before stay under the refused text: ${JSON.stringify(left)} (${await box.inputValue()})`);
  if (!(await box.inputValue()).startsWith(`${typed} `)) throw new Error("the text typed was lost");
  if ((await page.getByText(/bridge message|error returned from database/).count()) !== 0) throw new Error("a raw host or database text is shown");
}
