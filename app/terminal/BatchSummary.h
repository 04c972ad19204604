#pragma once

#include "session/UpdateBatch.h"

#include <string>

// The table that ends a batch for people: one row per instrument with its
// serial number (or path), its OS before and after, its outcome and its log,
// in columns as wide as their longest entry; the folder of the logs, when
// they share one, said once below.
std::string BatchSummaryTable(const BatchOutcome& outcome);
