// A name lookup that never answers, for tests. Compiled into a test program
// (which exports it), this getaddrinfo takes the place of the C library's for
// the whole process, libcurl's resolver included: StalledHost resolves to
// 127.0.0.1 until stallFromNow(); from then on its lookups wait until
// release(), and then fail. Every other name goes to the system's resolver.
#pragma once

namespace kalkulo::stalledlookup {

inline constexpr const char* StalledHost = "stalled-lookup.test";

void stallFromNow();
// Lookups of StalledHost waiting now.
int waiting();
// Ends the waiting lookups (they fail), and every later one fails at once.
void release();

}  // namespace kalkulo::stalledlookup
