// The words of a price-list diff, shared by diff and publish: the changes
// grouped by resort and house, the summary line, the warnings, and JSON.
#pragma once

#include <ostream>
#include <string>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "offers/list_diff.h"

namespace kalkulo::tool {

// Adds --warn-change PERCENT and --warn-discount PERCENT.
void addThresholdOptions(CLI::App& command, DiffThresholds& thresholds);

// Every change: the header, bus prices, discounts, then each resort and
// house (changes first, then additions and removals).
void printChanges(std::ostream& out, const PriceListDiff& diff);

// "N changed, N added, N removed; N warnings", or that nothing changes.
std::string summaryLine(const PriceListDiff& diff);

// One "warning: line N: ..." line per warning.
void printWarnings(std::ostream& out, const PriceListDiff& diff);

nlohmann::ordered_json diffJson(const PriceListDiff& diff);

}  // namespace kalkulo::tool
