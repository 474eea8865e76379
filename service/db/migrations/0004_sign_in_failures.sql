-- Failed sign-ins counted in the database for services that share it (a team's instances on one
-- PostgreSQL database); one service on its own SQLite file counts in memory. Keys are SHA-256
-- hashes: a mistyped user name may be a password.
CREATE TABLE sign_in_failures (
  id {{id}},
  scope TEXT NOT NULL,       -- 'user' or 'address'
  key_hash TEXT NOT NULL,
  failed_at BIGINT NOT NULL  -- ms
);
CREATE INDEX sign_in_failures_by_key ON sign_in_failures (scope, key_hash, failed_at);
CREATE INDEX sign_in_failures_by_time ON sign_in_failures (failed_at);
