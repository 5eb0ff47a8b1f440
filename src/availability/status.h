// What is known of the availability, as a state and the rule that makes it
// stale; the window words it (app/window_texts.h) and shows it.
#pragma once

#include <cstdint>
#include <optional>

#include "availability/refresh.h"

namespace kalkulo {

enum class AvailabilityState {
  Unknown,            // no refresh yet
  Offline,            // the program works without the server: no availability
  Running,            // a refresh is under way
  Refreshed,          // the last refresh read the server
  Failed,             // the last refresh could not read the server
  NoFile,             // the last refresh found no availability file on the server
  ListingUnreadable,  // the last refresh could not read the server's listing
};

// Availability read longer ago than this is stale.
inline constexpr int AvailabilityStaleMinutes = 20;

// The state after a refresh that ended with outcome.
AvailabilityState stateAfterRefresh(RefreshOutcome outcome);

// The availability is current: the last refresh read it (or one runs after
// such a one) less than AvailabilityStaleMinutes ago. ageSeconds: since it
// was last read, nothing when it never was; a negative age (a clock set
// back) is not known, so stale.
bool availabilityCurrent(AvailabilityState state, std::optional<std::int64_t> ageSeconds);

}  // namespace kalkulo
