-- Counts every change to a company's settlement day sums (an import or an undo), bumped in the
-- same transaction. The figures' inputs version names it, because a count of settlements and their
-- largest id can read the same before and after an undo followed by a new import (SQLite hands the
-- largest id out again).
CREATE TABLE settlement_inputs_serial (
  org_id BIGINT PRIMARY KEY REFERENCES organizations (id),
  serial BIGINT NOT NULL
);
