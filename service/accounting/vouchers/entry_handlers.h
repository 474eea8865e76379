#pragma once
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

// Single voucher entries: list, detail, create, update, delete (the export is the voucher slice's
// "entries/export"). The only calls that set an entry's auxiliary tag.
void register_entry_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting
