import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Pin, Plus, Trash2 } from "lucide-react";
import { usePermissions } from "../permissions/usePermissions";
import { useConfirm } from "../notices/ConfirmProvider";
import { useToast } from "../notices/ToastProvider";
import { addNote, deleteNote, listNotes, toggleNotePin, updateNoteText, type Note } from "./notes";
import { SkeletonLines } from "./ChannelParts";

export function NotesChannel({ userId, active }: { userId: string; active: boolean }) {
  const { t } = useTranslation();
  const { confirm } = useConfirm();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const allowed = canAccess("notes", "view");
  const mayWrite = canAccess("notes", "edit");
  const [notes, setNotes] = useState<Note[]>([]);
  const [loading, setLoading] = useState(false);
  const writes = useRef(new Map<string, Promise<unknown>>());

  const load = useCallback(async () => {
    setLoading(true);
    try {
      setNotes(await listNotes(userId));
    } catch (error) {
      console.error("[NotesChannel] load error:", error);
    } finally {
      setLoading(false);
    }
  }, [userId]);

  useEffect(() => {
    if (active && allowed) void load();
  }, [active, allowed, load]);

  if (!allowed) return <p className="muted">{t("common.noPermission")}</p>;

  const failed = (error: unknown) => toast.error(String(error instanceof Error ? error.message : error));
  const run = (work: () => Promise<unknown>) => work().then(load, failed);

  // One note's writes go one after the other, so the last keystroke is the one stored.
  const typed = (note: Note, column: "title" | "content", value: string) => {
    setNotes((list) => list.map((n) => (n.id === note.id ? { ...n, [column]: value } : n)));
    const previous = writes.current.get(note.id) ?? Promise.resolve();
    const next = previous.then(() => updateNoteText(userId, note.id, column, value)).catch(failed);
    writes.current.set(note.id, next);
  };

  const remove = async (note: Note) => {
    const yes = await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") });
    if (yes) await run(() => deleteNote(userId, note.id));
  };

  return (
    <div className="drawer-channel" data-testid="notes-channel">
      {mayWrite && (
        <button type="button" className="btn" onClick={() => run(() => addNote(userId))}>
          <Plus size={14} aria-hidden="true" /> {t("notes.addNew")}
        </button>
      )}
      {loading && notes.length === 0 ? (
        <SkeletonLines count={4} />
      ) : notes.length === 0 ? (
        <p className="muted">{t("notes.empty")}</p>
      ) : (
        <ul className="notes-list">
          {notes.map((note) => (
            <li key={note.id} className="note-card" style={{ borderTop: `3px solid ${note.color}` }} data-testid="note">
              <div className="row">
                <input
                  value={note.title}
                  placeholder={t("notes.titlePlaceholder")}
                  readOnly={!mayWrite}
                  onChange={(e) => typed(note, "title", e.target.value)}
                />
                {mayWrite && (
                  <>
                    <button
                      type="button"
                      className={`btn-icon${note.pinned ? " is-pinned" : ""}`}
                      aria-pressed={note.pinned === 1}
                      aria-label={t("notes.pin")}
                      onClick={() => run(() => toggleNotePin(userId, note.id))}
                    >
                      <Pin size={14} aria-hidden="true" />
                    </button>
                    <button type="button" className="btn-icon" aria-label={t("common.delete")} onClick={() => void remove(note)}>
                      <Trash2 size={14} aria-hidden="true" />
                    </button>
                  </>
                )}
              </div>
              <textarea
                value={note.content}
                placeholder={t("notes.contentPlaceholder")}
                readOnly={!mayWrite}
                onChange={(e) => typed(note, "content", e.target.value)}
              />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
