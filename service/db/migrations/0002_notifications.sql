CREATE TABLE notifications (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  user_id BIGINT NOT NULL REFERENCES users (id),
  title TEXT NOT NULL,
  body TEXT NOT NULL DEFAULT '',
  severity TEXT NOT NULL DEFAULT 'info',       -- 'critical', 'warning' or anything else
  category TEXT,
  type TEXT NOT NULL DEFAULT '',
  data_json TEXT,                              -- a JSON object kept as the sender wrote it
  is_read INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX notifications_by_user ON notifications (org_id, user_id, created_at);
