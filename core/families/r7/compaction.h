// Compaction of the "Ордис Р7" table, run after every load and every read
// from the panel, and renumbering, run after a paste.
//
// Record 0 (the panel) stays first. The records 1..2047 that have an id and a
// type follow in the order of their ids, so the used records are contiguous;
// every other record becomes free. A parent or an object reference (1 and 2)
// that names no element left in the table (a removed one, or 0xFFxx from an
// older file) becomes 0, "none".
//
// The ids stay as they are unless `renumber` is set: the panel logs its
// events by the ids it holds, so the ids read from a panel or a file are the
// ids the journal names, before and after a write. A renumbering (after a
// paste) gives the element at position k (k >= 1) the id k + 1, and the
// parents and references follow.
#pragma once

#include <cstdint>
#include <vector>

#include "families/r7/records.h"

namespace tavrin::r7 {

// Compacts the table in place and returns the new maxElementId: the largest
// id left in the table (after a renumbering the number of used positions
// when the panel is 1).
// When `newIndexOf` is given it receives, for every index before the
// compaction, the index the record has after it, or -1 for a record that did
// not stay (a free one, or one without an id or a type).
std::uint16_t compactTable(ElementTable& table, std::vector<int>* newIndexOf = nullptr,
                           bool renumber = false);

}  // namespace tavrin::r7
