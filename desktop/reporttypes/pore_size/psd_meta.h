// How the pore-size report types describe their options to the reflection: the BJH and
// Dollimore-Heal options with their column set and six plots, and the Horvath-Kawazoe options
// with their physical-parameter tables, each member under a caption built from the vocabulary
// texts, so that report options can be listed and compared member by member.
#pragma once

// Registers the descriptions once; later calls do nothing. The program calls it at start-up with
// the report catalogue.
void RegisterPoreSizeDescriptions();
