-- The report center's definition registers. A metric is named in formulas by its code, so a code
-- is unique in the organisation; reports name metrics by name or code. A report's dimensions and
-- metrics are short lists of texts kept as JSON arrays: they are only ever read and written whole.
-- Texts are checked by the service; the byte bounds here only stop what no check let through.
-- Times are ms since 1970.

CREATE TABLE custom_metrics (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 400),
  code TEXT NOT NULL CHECK (length(code) BETWEEN 1 AND 64),
  description TEXT NOT NULL DEFAULT '',
  metric_type TEXT NOT NULL CHECK (metric_type IN ('manual', 'system')),
  aggregation TEXT NOT NULL CHECK (aggregation IN ('sum', 'avg', 'count', 'max', 'min')),
  formula TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, code)
);
CREATE INDEX custom_metrics_by_created ON custom_metrics (org_id, created_at);

CREATE TABLE custom_reports (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 400),
  description TEXT NOT NULL DEFAULT '',
  data_source TEXT NOT NULL CHECK (data_source IN ('settlement', 'advertising', 'commerce')),
  dimensions_json TEXT NOT NULL DEFAULT '[]',
  metrics_json TEXT NOT NULL DEFAULT '[]',
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX custom_reports_by_created ON custom_reports (org_id, created_at);
