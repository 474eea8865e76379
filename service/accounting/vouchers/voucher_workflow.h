#pragma once
// A voucher's way through the books: saved (new or edited), deleted, reviewed, posted, un-reviewed
// and reversed. Each step runs in one transaction, retried on a lost race, and holds the rows it
// decides from (see the service README, "Many writers at once"); a refused step leaves the books
// as they were and says why, naming every voucher that stood in the way of a batch.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "date.h"
#include "db/db.h"

namespace tovrel::accounting {

// Who asks: the organisation of the verified token and its user, and how a coding rule sees them.
struct VoucherActor {
  std::int64_t org_id = 0;
  std::int64_t user_id = 0;
  code::Actor code_actor;
};

// A voucher as the editor hands it in.
struct VoucherInput {
  std::optional<std::int64_t> id;  // set for an edit
  std::string word;
  int number = 0;  // 0: none sent, which only books numbering from a rule accept for a new voucher
  Date date;
  VoucherStatus status = VoucherStatus::pending;
  // Absent from the body: an update keeps what is stored, a new voucher starts with 0 and "".
  std::optional<std::int64_t> attachment_count;
  std::optional<std::string> original_doc_no, remark;
  std::vector<EntryLine> lines;
};

// The organisation's subjects the lines name, by id; ids it does not hold are left out.
Result<std::map<std::int64_t, Subject>> subjects_named(db::Sql& sql, std::int64_t org_id, const std::vector<EntryLine>& lines);

// The period a voucher of date is saved into, refused when there is none or it is closed. With
// lock it stays held shared until the transaction ends (see PeriodRepository::lock); the number
// preview reads it without.
Result<Period> open_period_for(PeriodRepository& periods, std::int64_t org_id, Date date, bool lock = true);

Result<Voucher> save_voucher(db::Db& db, const VoucherActor& actor, VoucherInput in);
Result<void> delete_voucher(db::Db& db, std::int64_t org_id, std::int64_t voucher_id);

// Moves every listed voucher to target (reviewed or posted), or none; answers how many moved.
Result<std::int64_t> move_all(db::Db& db, const VoucherActor& actor, const std::vector<std::int64_t>& ids, VoucherStatus target);
// Back to pending review, every listed voucher or none.
Result<std::int64_t> unreview_all(db::Db& db, const VoucherActor& actor, const std::vector<std::int64_t>& ids);

// A reversal of a posted voucher: a new voucher pending review with the amounts negated, in the
// original's period while it is open, else the current one. The posted books are never edited.
Result<Voucher> reverse_voucher(db::Db& db, const VoucherActor& actor, std::int64_t original_id);

}  // namespace tovrel::accounting
