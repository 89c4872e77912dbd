// The sales pages take their failure texts from the kit.
export { errorText, readFailureText } from "../shell/notices/errorText";
