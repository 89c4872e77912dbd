// The slicer profile provider the wizard reads profiles through. The production
// pages deliver the real one (profile folders of each slicer); until then this
// stand-in answers no profiles, so the steps report none instead of failing.
import type { SlicerProfileProvider } from "./profileImport";
import { invoke } from "../../shell/host";

export const slicerProfileSource: SlicerProfileProvider = {
  listSlicerProfiles: async () => [],
  readSlicerProfile: (path) => invoke<string>("fs|read_text_file", { path }),
};
