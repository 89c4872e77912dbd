// The wizard reads the slicers' stored profiles through the production profile provider.
import type { SlicerProfileProvider } from "./profileImport";
import { listSlicerProfiles, readSlicerProfile } from "../../production/slicerProfileProvider";

export const slicerProfileSource: SlicerProfileProvider = { listSlicerProfiles, readSlicerProfile };
