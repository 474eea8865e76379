/*
 * Tests TokenService against a migrated SQLite database holding one organisation and one user with
 * a single scope. The fixture's clock lambda reads the member now, so a test moves time by adding
 * milliseconds to it and every later call sees the new time. The tests cover access token expiry,
 * that an id token is not accepted for access, refresh-token rotation and reuse, storage of
 * refresh tokens as hashes only, single-use tickets, and the loss of both session and renewal once
 * the user's status changes.
 */
#include "auth/token_service.h"

#include <gtest/gtest.h>

#include "auth/crypto.h"
#include "auth/jwt.h"
#include "tests/unit/temp_db.h"

namespace tovrel::auth {
namespace {

// The service against a real SQLite file and a clock the test moves.
class TokenServiceTest : public ::testing::Test {
 protected:
  // Each test starts from the migrated schema with the user loaded into who, the Identity that
  // start_session takes.
  void SetUp() override {
    ASSERT_TRUE(init_crypto());
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), now));
    auto org = create_organization(t.db(), "甲公司", now);
    ASSERT_TRUE(org);
    // The password hash is never checked, since no test signs in with a password.
    auto user = create_user(t.db(), *org, {"li", "李四", "li@example.com", "unused-hash", {"launcher:finance:read"}}, now);
    ASSERT_TRUE(user);
    auto found = find_identity(t.db(), *user);
    ASSERT_TRUE(found && *found);
    who = **found;
  }

  testing::TempDb t;
  // Milliseconds; verify_jwt further down takes seconds, hence the division by 1000 there.
  std::int64_t now = 1'700'000'000'000;
  // Only the secret and the access lifetime are set; the refresh, grace and handoff lifetimes the
  // tests add to now are the defaults.
  TokenSettings settings{.secret = std::string(48, 'k'), .access_ttl_s = 600};
  // Declared after t, now and settings, so those are already built when the service is constructed
  // from them.
  TokenService tokens{t.db(), settings, [this] { return now; }};
  Identity who;
};

TEST_F(TokenServiceTest, AccessTokenNamesTheCallerUntilItExpires) {
  auto issued = tokens.start_session(who);
  ASSERT_TRUE(issued) << issued.error().message;
  // 600 seconds of access lifetime is 600000 ms added to the issue time.
  EXPECT_EQ(issued->expires_at_ms, now + 600'000);
  auto caller = tokens.verify_access_token(issued->access_token);
  ASSERT_TRUE(caller) << caller.error().message;
  EXPECT_EQ(caller->user_id, who.user.id);
  EXPECT_EQ(caller->org_id, who.org.id);
  EXPECT_EQ(caller->scopes, std::vector<std::string>{"launcher:finance:read"});

  // At exactly the expiry instant the token is already refused.
  now += 600'000;
  EXPECT_FALSE(tokens.verify_access_token(issued->access_token));
}

TEST_F(TokenServiceTest, IdTokenIsNotAnAccessToken) {
  auto issued = tokens.start_session(who);
  ASSERT_TRUE(issued);
  EXPECT_TRUE(verify_jwt(issued->id_token, settings.secret, now / 1000));  // genuine…
  EXPECT_FALSE(tokens.verify_access_token(issued->id_token));              // …but for showing, not for access
}

TEST_F(TokenServiceTest, ReuseRightAfterRotationIsRefusedButReuseLaterEndsTheSession) {
  auto first = tokens.start_session(who);
  ASSERT_TRUE(first);
  auto second = tokens.renew(first->refresh_token, std::nullopt);
  ASSERT_TRUE(second) << second.error().message;

  // Another program of the same user renewing a moment later: refused, session kept.
  now += 5'000;
  EXPECT_FALSE(tokens.renew(first->refresh_token, std::nullopt));
  EXPECT_TRUE(tokens.verify_access_token(second->access_token));

  // The same old token long after: it was copied. Everything of this session stops working.
  now += settings.reuse_grace_s * 1000;
  auto stolen = tokens.renew(first->refresh_token, std::nullopt);
  ASSERT_FALSE(stolen);
  EXPECT_EQ(stolen.error().code, "unauthorized");
  EXPECT_FALSE(tokens.verify_access_token(second->access_token));
  EXPECT_FALSE(tokens.renew(second->refresh_token, std::nullopt));
}

TEST_F(TokenServiceTest, RefreshTokenExpiresAndIsStoredOnlyAsHash) {
  auto issued = tokens.start_session(who);
  ASSERT_TRUE(issued);
  // Searching for the token text itself finds no row, so the table never holds it in plain form.
  auto stored = t.db().query_one("SELECT COUNT(*) FROM refresh_tokens WHERE token_hash = ?", issued->refresh_token);
  EXPECT_EQ((*stored)->integer(0), 0);
  now += settings.refresh_ttl_s * 1000;
  EXPECT_FALSE(tokens.renew(issued->refresh_token, std::nullopt));
}

TEST_F(TokenServiceTest, TicketsAreSingleUseShortLivedAndOfOneKind) {
  auto ticket = tokens.issue_ticket(TicketKind::handoff, who.user.id, who.org.id);
  ASSERT_TRUE(ticket);
  // The ticket text is 40 characters long.
  EXPECT_EQ(ticket->size(), 40u);
  // Redeeming with the wrong kind fails and leaves the ticket usable, as the next line shows.
  EXPECT_FALSE(tokens.redeem_ticket(TicketKind::sso, *ticket));  // wrong kind does not spend it
  EXPECT_TRUE(tokens.redeem_ticket(TicketKind::handoff, *ticket));
  EXPECT_FALSE(tokens.redeem_ticket(TicketKind::handoff, *ticket));

  auto late = tokens.issue_ticket(TicketKind::handoff, who.user.id, who.org.id);
  ASSERT_TRUE(late);
  // At the end of the handoff lifetime an unspent ticket no longer redeems.
  now += settings.handoff_ttl_s * 1000;
  EXPECT_FALSE(tokens.redeem_ticket(TicketKind::handoff, *late));
}

TEST_F(TokenServiceTest, DepartedUserLosesSessionAndRenewal) {
  auto issued = tokens.start_session(who);
  ASSERT_TRUE(issued);
  // After the status is changed directly in the table, the issued access token and the refresh
  // token both stop working.
  ASSERT_TRUE(t.db().execute("UPDATE users SET status = 2 WHERE id = ?", who.user.id));
  EXPECT_FALSE(tokens.verify_access_token(issued->access_token));
  EXPECT_FALSE(tokens.renew(issued->refresh_token, std::nullopt));
}

}  // namespace
}  // namespace tovrel::auth
