-- What each release channel currently offers. Platform data, shared by every organisation.
CREATE TABLE release_components (
  channel TEXT NOT NULL,
  component TEXT NOT NULL,
  component_type TEXT NOT NULL,                -- 'desktop' or 'service'
  version TEXT NOT NULL,
  min_version TEXT,
  enforcement TEXT,                            -- 'forced', 'recommended' or 'optional'
  PRIMARY KEY (channel, component)
);
