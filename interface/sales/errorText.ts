// The sales pages take their failure texts from the kit.
export { errorText } from "../shell/notices/errorText";
