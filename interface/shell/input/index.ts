export { InputError, matchesSearch, parseDecimal, textOrNull } from "./fieldInput";
