// Personal sticky notes. The table is created by the drawer itself the first
// time its notes channel opens; every statement is limited to one account.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../data/db";
// Shared with the host, which accepts this table in a restored backup.
import notesTable from "../../../migrations/runtime/notes.sql?raw";

export interface Note {
  id: string;
  user_id: string;
  title: string;
  content: string;
  color: string;
  pinned: number;
  created_at: string;
  updated_at: string;
}

export const NOTE_COLORS = ["#f2b84a", "#5bc7c2", "#ff7a8d", "#6ddc91", "#7ba8ff", "#c7a7ff", "#ff9d63"] as const;

export async function ensureNotesTable(): Promise<void> {
  await execute(notesTable);
}

/** The account's notes: pinned first, then the most recently changed. */
export async function listNotes(userId: string): Promise<Note[]> {
  await ensureNotesTable();
  return query<Note & Record<string, unknown>>(
    "SELECT id, user_id, title, content, color, pinned, created_at, updated_at FROM notes WHERE user_id = ? " +
      "ORDER BY pinned DESC, julianday(updated_at) DESC, rowid DESC",
    [userId],
  );
}

export async function addNote(userId: string, random: () => number = Math.random): Promise<string> {
  const id = uuidv4();
  const color = NOTE_COLORS[Math.floor(random() * NOTE_COLORS.length) % NOTE_COLORS.length];
  await execute("INSERT INTO notes (id, user_id, title, content, color) VALUES (?, ?, '', '', ?)", [id, userId, color]);
  return id;
}

/** Writes the one column that was typed in, and the instant of the change. */
export async function updateNoteText(
  userId: string,
  noteId: string,
  column: "title" | "content",
  value: string,
  now: Date = new Date(),
): Promise<void> {
  const sql = column === "title"
    ? "UPDATE notes SET title = ?, updated_at = ? WHERE id = ? AND user_id = ?"
    : "UPDATE notes SET content = ?, updated_at = ? WHERE id = ? AND user_id = ?";
  await execute(sql, [value, now.toISOString(), noteId, userId]);
}

export async function toggleNotePin(userId: string, noteId: string, now: Date = new Date()): Promise<void> {
  await execute(
    "UPDATE notes SET pinned = CASE pinned WHEN 1 THEN 0 ELSE 1 END, updated_at = ? WHERE id = ? AND user_id = ?",
    [now.toISOString(), noteId, userId],
  );
}

export async function deleteNote(userId: string, noteId: string): Promise<void> {
  await execute("DELETE FROM notes WHERE id = ? AND user_id = ?", [noteId, userId]);
}
