// The availability's state after a refresh, and when it turns stale.
#include "availability/status.h"

#include <gtest/gtest.h>

namespace kalkulo {
namespace {

TEST(AvailabilityState, FollowsTheRefreshes) {
  const struct {
    RefreshOutcome outcome;
    AvailabilityState state;
  } cases[] = {
      {RefreshOutcome::Replaced, AvailabilityState::Refreshed},
      {RefreshOutcome::Kept, AvailabilityState::Refreshed},
      {RefreshOutcome::NoFile, AvailabilityState::NoFile},
      {RefreshOutcome::ListingUnreadable, AvailabilityState::ListingUnreadable},
      {RefreshOutcome::DownloadFailed, AvailabilityState::Failed},
      {RefreshOutcome::Unreachable, AvailabilityState::Failed},
  };
  for (const auto& c : cases) EXPECT_EQ(stateAfterRefresh(c.outcome), c.state) << static_cast<int>(c.outcome);
}

// Current while read less than 20 minutes ago, by a refresh that read it
// (or a running one after it); never with an unknown age.
TEST(AvailabilityState, TurnsStaleAfterTwentyMinutes) {
  using S = AvailabilityState;
  const struct {
    S state;
    std::optional<std::int64_t> age;
    bool current;
  } cases[] = {
      {S::Refreshed, 0, true},         {S::Refreshed, 20 * 60 - 1, true}, {S::Refreshed, 20 * 60, false},
      {S::Running, 60, true},          {S::Refreshed, std::nullopt, false}, {S::Refreshed, -1, false},
      {S::Failed, 60, false},          {S::NoFile, 60, false},            {S::Offline, std::nullopt, false},
      {S::Unknown, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(availabilityCurrent(c.state, c.age), c.current)
        << static_cast<int>(c.state) << " " << (c.age ? *c.age : -999);
  }
}

}  // namespace
}  // namespace kalkulo
