// The three channels inside the drawer panel. All stay mounted; the current
// one is told that it is active (and loads) while the drawer is open.
import { useGlobalDrawer } from "./GlobalDrawer";
import { NotificationsChannel } from "./NotificationsChannel";
import { ActivityChannel } from "./ActivityChannel";
import { NotesChannel } from "./NotesChannel";

export function DrawerChannels({ userId }: { userId: string }) {
  const { isOpen, channel } = useGlobalDrawer();
  const on = (id: string) => isOpen && channel === id;
  return (
    <>
      <div hidden={channel !== "notifications"}>
        <NotificationsChannel userId={userId} active={on("notifications")} />
      </div>
      <div hidden={channel !== "activity"}>
        <ActivityChannel active={on("activity")} />
      </div>
      <div hidden={channel !== "notes"}>
        <NotesChannel userId={userId} active={on("notes")} />
      </div>
    </>
  );
}
