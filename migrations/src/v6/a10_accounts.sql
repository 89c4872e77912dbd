-- Indexes for the account and profile references that deletes follow.

CREATE INDEX IF NOT EXISTS idx_users_permission_profile_id ON users(permission_profile_id);
CREATE INDEX IF NOT EXISTS idx_user_invitations_created_by ON user_invitations(created_by);
CREATE INDEX IF NOT EXISTS idx_permission_profiles_created_by ON permission_profiles(created_by);
