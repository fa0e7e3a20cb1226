// The values the pore-size report types give the SPC variables: the BJH and Dollimore-Heal
// totals and average pore size, the Dubinin micropore results and the Horvath-Kawazoe volume and
// width, each from the computed report type of its report code.
#pragma once

void RegisterPoreSizeSPCValueTakers();
