// The page entry: the signed-in shell and its sign-in screens.
import "./Entry";
