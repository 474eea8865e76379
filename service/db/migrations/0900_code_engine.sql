-- The coding engine: rules that compose business codes, what the rules are made of (parameters,
-- categories, relations), their history (versions, audit), and what generation leaves behind (the
-- sequence cache and the log of issued codes). Rules are named by their code within an
-- organisation; the tables that hang off a rule name it by that code, as the people maintaining
-- them do.
CREATE TABLE code_rules (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  rule_code TEXT NOT NULL,
  rule_name TEXT NOT NULL,
  rule_type TEXT NOT NULL,
  rule_structure TEXT NOT NULL,                -- "4-2-2" (level widths) or tokens "YYYYMM+SEQ"
  separator TEXT,
  prefix TEXT,
  suffix TEXT,
  auto_increment INTEGER NOT NULL DEFAULT 1,
  current_value BIGINT NOT NULL DEFAULT 0,     -- where a sequence that was never used starts
  min_length BIGINT,
  max_length BIGINT,
  reset_frequency TEXT NOT NULL DEFAULT 'NEVER',
  status INTEGER NOT NULL DEFAULT 1,
  rule_template TEXT,                          -- JSON: {"step": n, "seqLength": n}
  description TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, rule_code)
);

CREATE TABLE code_rule_params (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  rule_code TEXT NOT NULL,
  param_key TEXT NOT NULL,
  param_value TEXT NOT NULL,
  param_type TEXT,
  required INTEGER,
  param_order BIGINT,
  status INTEGER,
  description TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, rule_code, param_key)
);

CREATE TABLE code_rule_categories (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  rule_code TEXT NOT NULL,
  category_code TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, rule_code, category_code)
);

-- A version keeps the whole rule as it was (snapshot, JSON) besides the columns people read.
CREATE TABLE code_rule_versions (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  rule_code TEXT NOT NULL,
  version BIGINT NOT NULL,
  rule_structure TEXT NOT NULL,
  separator TEXT,
  prefix TEXT,
  suffix TEXT,
  created_by TEXT NOT NULL,
  change_reason TEXT,
  rule_template TEXT,
  description TEXT,
  snapshot TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, rule_code, version)
);

CREATE TABLE code_rule_relations (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  parent_rule_code TEXT NOT NULL,
  child_rule_code TEXT NOT NULL,
  relation_type TEXT NOT NULL,
  priority BIGINT,
  status INTEGER,
  condition_expression TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);

CREATE TABLE code_rule_audits (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  rule_code TEXT NOT NULL,
  operation_type TEXT NOT NULL,
  operator TEXT NOT NULL,
  ip_address TEXT,
  operation_detail TEXT,
  old_value TEXT,
  new_value TEXT,
  operation_time BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX code_rule_audits_rule ON code_rule_audits (org_id, rule_code);

CREATE TABLE code_categories (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  category_code TEXT NOT NULL,
  category_name TEXT NOT NULL,
  parent_category_code TEXT,
  category_level BIGINT,
  sort_order BIGINT,
  status INTEGER,
  description TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, category_code)
);

-- One row per sequence: cache_key names rule, account set, period and parent; cache_value is the
-- last number issued from it. Generation reads, advances and writes it in one transaction.
CREATE TABLE code_cache (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  cache_key TEXT NOT NULL,
  cache_value BIGINT NOT NULL,
  rule_code TEXT NOT NULL,
  account_set_id TEXT NOT NULL,
  business_date TEXT,
  expire_time TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, cache_key)
);

-- Every issued code. The unique key is the last word on "never the same code twice".
CREATE TABLE code_log (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  generated_code TEXT NOT NULL,
  rule_code TEXT NOT NULL,
  rule_name TEXT,
  business_type TEXT NOT NULL,
  business_name TEXT NOT NULL,
  account_set_id TEXT NOT NULL,
  parent_code TEXT,
  generated_time BIGINT NOT NULL,
  operator TEXT NOT NULL,
  ip_address TEXT,
  custom_params TEXT,
  user_agent TEXT,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, rule_code, generated_code)
);
CREATE INDEX code_log_time ON code_log (org_id, generated_time);
