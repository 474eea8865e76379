-- Organisations (enterprises), their users and what each user may do.
-- Times are milliseconds since the Unix epoch; flags and states are small integers.

CREATE TABLE organizations (
  id {{id}},
  company_name TEXT NOT NULL UNIQUE,
  status INTEGER NOT NULL DEFAULT 1,          -- 1 active, 0 disabled
  sso_enforced INTEGER NOT NULL DEFAULT 0,
  sso_provider TEXT,
  created_at BIGINT NOT NULL
);

CREATE TABLE users (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  username TEXT NOT NULL,
  display_name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,                 -- Argon2id, encoded with its parameters
  status INTEGER NOT NULL DEFAULT 1,           -- 1 active, 2 left the company
  avatar_url TEXT,                             -- a chosen preset image
  avatar_id TEXT,                              -- or an uploaded one, in avatars
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, username)
);
CREATE INDEX users_by_email ON users (org_id, email);

CREATE TABLE user_scopes (
  user_id BIGINT NOT NULL REFERENCES users (id),
  scope TEXT NOT NULL,
  PRIMARY KEY (user_id, scope)
);

-- One row per sign-in; renewals keep the session, sign-out ends it. Access tokens name their
-- session, so ending it refuses them at once rather than when they expire.
CREATE TABLE sessions (
  id {{id}},
  user_id BIGINT NOT NULL REFERENCES users (id),
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  created_at BIGINT NOT NULL,
  revoked_at BIGINT
);

-- Only the SHA-256 of a refresh token is kept: a copy of the database does not sign anyone in.
CREATE TABLE refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  session_id BIGINT NOT NULL REFERENCES sessions (id),
  expires_at BIGINT NOT NULL,
  used_at BIGINT,                              -- set when rotated; a used token is refused
  created_at BIGINT NOT NULL
);
CREATE INDEX refresh_tokens_by_session ON refresh_tokens (session_id);

-- One-time tickets: launcher hand-offs and single sign-on results. Hashed like refresh tokens.
CREATE TABLE sign_in_tickets (
  ticket_hash TEXT PRIMARY KEY,
  kind TEXT NOT NULL,                          -- 'handoff' or 'sso'
  user_id BIGINT NOT NULL REFERENCES users (id),
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  expires_at BIGINT NOT NULL,
  used_at BIGINT,
  created_at BIGINT NOT NULL
);

CREATE TABLE avatars (
  id TEXT PRIMARY KEY,                         -- random; the address is the only key to the image
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  user_id BIGINT NOT NULL REFERENCES users (id),
  content_type TEXT NOT NULL,
  data {{blob}} NOT NULL,
  created_at BIGINT NOT NULL
);

-- Named one-off steps that filled the demo organisations, so each runs once per database.
CREATE TABLE demo_seeds (
  name TEXT PRIMARY KEY,
  applied_at BIGINT NOT NULL
);
