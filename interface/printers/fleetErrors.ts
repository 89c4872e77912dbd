// The text of a failed action as the fleet pages show it: a refusal in words, anything else after "Error:".
export { failureNotice as failureText } from "../shell/notices/errorText";
