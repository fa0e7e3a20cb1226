// The sample library's share of the statistical process control: the maker of the per-sample
// data records. The records themselves and everything done with them belong to the process
// control, which registers how a record is made from a sample file at start-up.
#pragma once

#include <functional>
#include <memory>

#include "desktop/records/file_spec.h"
#include "desktop/records/subset_format.h"

// A per-sample data record of the process control, made for one sample file.
class ISampleSpcData {
public:
    virtual ~ISampleSpcData() = default;
    // False when the sample file could not be opened as process-control data.
    virtual bool IsOpen() const = 0;
};

using SampleSpcDataFactory = std::function<std::unique_ptr<ISampleSpcData>(const CFileSpec&)>;

// Registers (or, with an empty function, removes) how a record is made for a sample file.
void RegisterSampleSpcDataFactory(SampleSpcDataFactory factory);

// Makes the process control's data records of gas-adsorption samples.
class CGasLibMakeSPCData {
public:
    // Success (state 5) with the record of the file in `record`; state 2 with code 1 and no
    // record when the file cannot be opened as process-control data (or nothing is registered).
    SFileResult MakeData(const CFileSpec& fileSpec, std::unique_ptr<ISampleSpcData>& record) const;
};
