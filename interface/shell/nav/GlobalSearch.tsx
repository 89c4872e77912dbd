// The command-palette search, opened with Ctrl+K (Cmd+K) from anywhere.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { Clock } from "lucide-react";
import { useAuth } from "../auth/AuthProvider";
import { readRecentItems, type RecentItem } from "./recentItems";
import { searchRecords, SEARCH_MIN_LENGTH, type SearchResult } from "./globalSearch";

export const SEARCH_DEFER_MS = 200;
export const SEARCH_RECENT_SHOWN = 8;

export function isSearchChord(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "k";
}

export function GlobalSearch() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState("");
  const [results, setResults] = useState<SearchResult[]>([]);
  const [recent, setRecent] = useState<RecentItem[]>([]);
  const [searched, setSearched] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const userId = user?.id ?? null;

  // Listening from the commit on, as every chord of the shell does.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isSearchChord(e)) {
        e.preventDefault();
        setText("");
        setResults([]);
        setSearched(false);
        setRecent(userId ? readRecentItems() : []);
        setOpen(true);
      } else if (e.key === "Escape") {
        setOpen(false);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [userId]);

  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);

  // Deferred while typing; an older query's answer that arrives late is dropped.
  useEffect(() => {
    if (!open) return;
    if (text.length < SEARCH_MIN_LENGTH || !userId) {
      setResults([]);
      setSearched(false);
      return;
    }
    let live = true;
    const timer = setTimeout(() => {
      searchRecords(userId, text).then(
        (found) => live && (setResults(found), setSearched(true)),
        () => live && (setResults([]), setSearched(true)),
      );
    }, SEARCH_DEFER_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [text, userId, open]);

  if (!open) return null;

  const go = (path: string) => {
    setOpen(false);
    navigate(path);
  };
  const showRecent = text.length < SEARCH_MIN_LENGTH && results.length === 0 && recent.length > 0;

  return (
    <div className="global-search-overlay" data-testid="global-search" onMouseDown={(e) => e.target === e.currentTarget && setOpen(false)}>
      <div className="global-search" role="dialog" aria-modal="true" aria-label={t("common.search")}>
        <input
          ref={input}
          className="global-search-input"
          value={text}
          placeholder={`${t("common.search")}... (Ctrl+K)`}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && results[0]) go(results[0].route);
          }}
        />
        {results.length > 0 && (
          <ul className="global-search-results">
            {results.map((r) => (
              <li key={`${r.route}:${r.id}`}>
                <button type="button" onClick={() => go(r.route)} data-testid="search-result">
                  <span aria-hidden="true">{r.type}</span> <span className="search-title">{r.title}</span>
                  {r.subtitle && <span className="muted"> {r.subtitle}</span>}
                </button>
              </li>
            ))}
          </ul>
        )}
        {showRecent && (
          <div className="global-search-recent">
            <h3>
              <Clock size={12} aria-hidden="true" /> {t("common.recent")}
            </h3>
            <ul>
              {recent.slice(0, SEARCH_RECENT_SHOWN).map((r) => (
                <li key={r.path}>
                  <button type="button" onClick={() => go(r.path)}>
                    🕐 {r.label}
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
        {text.length >= SEARCH_MIN_LENGTH && searched && results.length === 0 && <p className="muted">{t("common.empty")}</p>}
      </div>
    </div>
  );
}
