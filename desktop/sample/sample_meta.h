// The member descriptions of the sample model in the type registry: the sample, its collected
// data and the collected data's parts. The registry turns a record into a tree of labelled
// values (the editor container logs the differences of two such trees).
#pragma once

// Registers the descriptions once (later calls change nothing).
void RegisterSampleModelDescriptions();
