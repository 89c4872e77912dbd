// Sealing of the credentials that pages keep in the database.
export {
  SEALED_MARKER,
  SECRET_BOX_KEY_NAME,
  SecretBoxError,
  forgetSecretBoxKey,
  isSealed,
  openOptionalSecret,
  openSecret,
  sealSecret,
} from "./secretBox";
