// The member descriptions of the sample model in the type registry: the sample, its collected
// data and the collected data's parts. The registry turns a record into a tree of labelled
// values (the editor container logs the differences of two such trees).
#pragma once

#include "desktop/records/meta.h"

// Registers the descriptions once (later calls change nothing).
void RegisterSampleModelDescriptions();

// A member that is a `CPressureTable`, shown as its rows: a node of the member's name among the
// base-part nodes, with one child per row named by its 1-based number.
NMeta::DescribeFn DescribePressureTableRows();

// A real to fourteen significant digits, without unit.
NMeta::DescribeFn DescribeReal14();
// A 16-bit switch: its number, shown as yes when not zero and no when zero.
NMeta::DescribeFn DescribeYesNoFlag();
