#include "availability/status.h"

namespace kalkulo {

AvailabilityState stateAfterRefresh(RefreshOutcome outcome) {
  switch (outcome) {
    case RefreshOutcome::Replaced:
    case RefreshOutcome::Kept:
      return AvailabilityState::Refreshed;
    case RefreshOutcome::NoFile:
      return AvailabilityState::NoFile;
    case RefreshOutcome::ListingUnreadable:
      return AvailabilityState::ListingUnreadable;
    case RefreshOutcome::DownloadFailed:
    case RefreshOutcome::Unreachable:
      break;
  }
  return AvailabilityState::Failed;
}

bool availabilityCurrent(AvailabilityState state, std::optional<std::int64_t> ageSeconds) {
  if (state != AvailabilityState::Refreshed && state != AvailabilityState::Running) return false;
  return ageSeconds && *ageSeconds >= 0 && *ageSeconds < std::int64_t{AvailabilityStaleMinutes} * 60;
}

}  // namespace kalkulo
