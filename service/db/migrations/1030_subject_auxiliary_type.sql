-- A subject may keep auxiliary accounting by one type (2202 by supplier): each line booked on it
-- then names an item of that type. Empty for the subjects that keep none.
ALTER TABLE accounting_subjects ADD COLUMN auxiliary_type BIGINT REFERENCES auxiliary_types (id);
CREATE INDEX accounting_subjects_by_auxiliary_type ON accounting_subjects (org_id, auxiliary_type);
