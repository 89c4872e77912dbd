// The three channels inside the drawer panel under their tab strip. All stay
// mounted; the current one is told that it is active (and loads) while the
// drawer is open. The channel is not written to the address.
import { useTranslation } from "react-i18next";
import { Tabs } from "../components/Tabs";
import "../components/components.css";
import { drawerChannels, useGlobalDrawer, type DrawerChannel } from "./GlobalDrawer";
import { NotificationsChannel } from "./NotificationsChannel";
import { ActivityChannel } from "./ActivityChannel";
import { NotesChannel } from "./NotesChannel";

export function DrawerChannels({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const { isOpen, channel, setChannel } = useGlobalDrawer();
  const on = (id: DrawerChannel) => isOpen && channel === id;
  return (
    <Tabs
      tabs={drawerChannels.map(({ id, labelKey, Icon }) => ({ id, label: t(labelKey), icon: Icon }))}
      activeTab={channel}
      onTabChange={(id) => setChannel(id as DrawerChannel)}
      size="sm"
      keepMounted
      syncUrl={false}
    >
      <NotificationsChannel userId={userId} active={on("notifications")} />
      <ActivityChannel active={on("activity")} />
      <NotesChannel userId={userId} active={on("notes")} />
    </Tabs>
  );
}
