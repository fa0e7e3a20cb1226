// Fixtures of the sample model's tests: byte builders for hand-made records of older layouts,
// and the pure-BET isotherm of the simulated analyzer.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

namespace stest {

// Builds the bytes of a record by hand, little-endian.
class CBytes {
public:
    CBytes& U8(uint8_t v) { return Put(v); }
    CBytes& U16(uint16_t v) { return Put(v); }
    CBytes& I16(int16_t v) { return Put(v); }
    CBytes& U32(uint32_t v) { return Put(v); }
    CBytes& I64(int64_t v) { return Put(v); }
    CBytes& F32(float v) { return Put(v); }
    CBytes& F64(double v) { return Put(v); }
    CBytes& Zeros(size_t n) {
        m_out.PutZeros(n);
        return *this;
    }
    CBytes& Ascii(const std::string& s, size_t width) {
        m_out.PutFixedText(s, width);
        return *this;
    }
    CBytes& Str(const char16_t* s) {
        CStr(s).Write(m_out);
        return *this;
    }
    CBytes& Raw(const std::vector<uint8_t>& b) {
        m_out.PutBytes(b.data(), b.size());
        return *this;
    }
    // An empty CDateTime image.
    CBytes& Time() { return Zeros(18); }
    const std::vector<uint8_t>& Get() const { return m_out.Bytes(); }
    size_t Size() const { return m_out.Size(); }

private:
    template <typename T>
    CBytes& Put(T v) {
        m_out.Put(v);
        return *this;
    }
    COutStream m_out;
};

inline std::vector<uint8_t> WriteRecord(const CBaseDataContainer& r) {
    COutStream out;
    r.Write(out);
    return out.Take();
}

inline uint16_t ReadRecord(CBaseDataContainer& r, const std::vector<uint8_t>& bytes,
                           size_t* consumed = nullptr) {
    CInStream in(bytes);
    uint16_t result = r.Read(in);
    if (consumed) *consumed = in.Pos();
    return result;
}

// The simulated analyzer's BET multilayer for n layers (sim/isotherm.cpp), cm3 STP/g at x.
inline double BetUptake(double x, double areaM2PerG, double c, int layers) {
    const double vm = areaM2PerG / 4.3532;
    if (x <= 0.0) return 0.0;
    x = std::min(x, 0.995);
    if (layers <= 0) return vm * c * x / ((1.0 - x) * (1.0 - x + c * x));
    const double n = layers;
    const double xn = std::pow(x, n);
    const double num = c * x * (1.0 - (n + 1.0) * xn + n * xn * x);
    const double den = (1.0 - x) * (1.0 + (c - 1.0) * x - c * xn * x);
    return vm * num / den;
}

}  // namespace stest
