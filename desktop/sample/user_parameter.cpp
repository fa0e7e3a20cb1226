/*
 * Sets the defaults of a parameter and streams it as prompt, value and flag, in the same order
 * both ways.
 */
#include "desktop/sample/user_parameter.h"

#include <string>

namespace {
constexpr unsigned kTextUserParameter = 1677;
}

void CUserParameter::SetDefaults() {
    Prompt = CStr::CStrFromResource(kTextUserParameter);
    Value = 0;
    Unused = 1;
}

uint16_t CUserParameter::ReadData(CInStream& in) {
    // Data below version 2 holds the prompt as ANSI text of fixed length 16.
    if (m_version >= 2) {
        if (!Prompt.Read(in)) return 0;
    } else if (!ReadFixedAnsiText(in, 16, Prompt)) {
        return 0;
    }
    in.Get(Value);
    in.Get(Unused);
    return in.Ok() ? 1 : 0;
}

uint16_t CUserParameter::WriteData(COutStream& out) const {
    Prompt.Write(out);
    out.PutF64(Value);
    out.PutU16(Unused);
    return 1;
}

void CUserParameterList::SetDefaults() {
    GetDefault().SetDefaults();
    uint16_t i = 0;
    for (auto& p : Items()) {
        // The prompt is reset first, so repeated calls do not pile up numbers.
        p.SetDefaults();
        p.Prompt = CStr::FromUtf8(p.Prompt.ToUtf8() + " " + std::to_string(++i));
    }
}
