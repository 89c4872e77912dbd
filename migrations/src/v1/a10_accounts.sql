-- Local accounts and module permissions.

CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    username TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    display_name TEXT,
    language TEXT NOT NULL DEFAULT 'pl',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    role TEXT NOT NULL DEFAULT 'admin',
    permission_profile_id TEXT REFERENCES permission_profiles(id) ON DELETE SET NULL,
    avatar_path TEXT
);

CREATE TABLE IF NOT EXISTS user_invitations (
    id TEXT PRIMARY KEY,
    created_by TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    username TEXT NOT NULL,
    role TEXT NOT NULL DEFAULT 'operator',
    used INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS permission_profiles (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT,
    created_by TEXT REFERENCES users(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE IF NOT EXISTS module_permissions (
    id TEXT PRIMARY KEY,
    profile_id TEXT NOT NULL REFERENCES permission_profiles(id) ON DELETE CASCADE,
    module_key TEXT NOT NULL,
    access_level TEXT NOT NULL DEFAULT 'read',
    UNIQUE (profile_id, module_key)
);

CREATE INDEX IF NOT EXISTS idx_module_perms_profile ON module_permissions(profile_id);

CREATE TABLE IF NOT EXISTS default_permissions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    module TEXT NOT NULL,
    role TEXT NOT NULL,
    level TEXT NOT NULL DEFAULT 'read',
    UNIQUE (module, role)
);

-- Both permission sources side by side, read-only.
CREATE VIEW IF NOT EXISTS permissions_unified_v AS
    SELECT 'default' AS source,
           NULL AS profile_id,
           role AS role,
           module AS module_key,
           level AS access_level
      FROM default_permissions
    UNION ALL
    SELECT 'profile' AS source,
           profile_id AS profile_id,
           NULL AS role,
           module_key AS module_key,
           access_level AS access_level
      FROM module_permissions;
