// The three numbers a method asks for per sample under prompts of its own.
#pragma once

#include <cstdint>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class CUserParameter : public CDataContainer {
public:
    CUserParameter() { SetDefaults(); }
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override { return 11 + Prompt.GetStreamSize(); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CStr Prompt;
    double Value = 0;
    uint16_t Unused = 1;
};

class CUserParameterList : public TDynamicTableDC<CUserParameter, 3, 1> {
public:
    static constexpr size_t kCount = 3;
    CUserParameterList() {
        Resize(kCount);
        SetDefaults();
    }
    uint8_t GetVersion() const override { return 1; }
    // Every parameter unused, value 0, prompt "<text 1677> i".
    void SetDefaults() override;
};
