-- A recorded optimisation run is undecided (NULL) until someone accepts or dismisses it, and the
-- run keeps that decision, so the history reads the same after a reload. Runs recorded before
-- keep what the history showed of them: accepted, else dismissed.
ALTER TABLE agent_history ADD COLUMN decision TEXT CHECK (decision IN ('accepted', 'dismissed'));
UPDATE agent_history SET decision = CASE WHEN accepted = 1 THEN 'accepted' ELSE 'dismissed' END;
