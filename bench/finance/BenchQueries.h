#pragma once

#include "../support/BenchSupport.h"

namespace bench {

// The ratios of the query tool's fill and of today's income's totals.
void printQueryRatios(const RatioReporter& reporter);

} // namespace bench
