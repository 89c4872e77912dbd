export interface TabProps {
  userId: string;
  /** Writes need the page's key at "edit" and the role's edit right. */
  canEdit: boolean;
}
