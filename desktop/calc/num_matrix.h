// Row matrices of the calculations, and the binary forms of vectors and matrices that the kernel
// files, polynomials and report records carry (little-endian; counts bounded by what the stream
// holds before anything is allocated).
#pragma once

#include <cstdint>
#include <vector>

#include "linklib/bytestream.h"
#include "linklib/numvector.h"

namespace qvx {

// Largest counts a stream may announce for a vector, and for a matrix's rows and columns.
constexpr uint32_t kMaxVectorCount = 10000000;
constexpr uint32_t kMaxMatrixRows = 357913941;
constexpr uint32_t kMaxMatrixColumns = 0x1fffffff;

// u32 count, then count reals. A count above the limit, or more values than the stream holds,
// fails the reader (its latched fail state) and leaves `out` untouched.
inline bool ReadNumVector(CByteReader& in, CNumVector<double>& out) {
    uint32_t n = 0;
    if (!in.Get(n)) return false;
    if (n > kMaxVectorCount || !in.Has(static_cast<size_t>(n) * 8)) {
        in.Skip(in.Remaining() + 1);  // latch the failure
        return false;
    }
    CNumVector<double> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = in.GetF64();
    out = std::move(v);
    return in.Ok();
}

inline void WriteNumVector(CByteWriter& out, const CNumVector<double>& v) {
    out.PutU32(v.GetDim());
    for (double d : v) out.PutF64(d);
}

inline bool ReadNumVector(CByteReader& in, std::vector<double>& out) {
    CNumVector<double> v;
    if (!ReadNumVector(in, v)) return false;
    out.assign(v.begin(), v.end());
    return true;
}

template <typename T>
class CNumMatrix {
public:
    CNumMatrix() = default;
    CNumMatrix(unsigned rows, unsigned cols) { SetDim(rows, cols, false); }
    CNumMatrix(const CNumMatrix& other) { *this = other; }
    CNumMatrix(CNumMatrix&&) noexcept = default;
    CNumMatrix& operator=(CNumMatrix&&) noexcept = default;
    ~CNumMatrix() = default;

    CNumMatrix& operator=(const CNumMatrix& other) {
        if (this == &other) return *this;
        SetDim(other.m_rows, other.m_cols, true);
        for (unsigned r = 0; r < m_rows; ++r)
            for (unsigned c = 0; c < m_cols; ++c) m_data[r][c] = other.m_data[r][c];
        return *this;
    }

    // Sizes the matrix. Rows are kept (not cleared) where they can be; new storage is zero.
    void SetDim(unsigned rows, unsigned cols, bool /*holdsStorage*/ = true) {
        if (rows == 0) {
            m_data.clear();
            m_data.shrink_to_fit();
        }
        if (m_data.size() < rows) m_data.resize(rows);
        for (unsigned r = 0; r < rows; ++r)
            if (m_data[r].GetDim() != cols || r >= m_rows) m_data[r].SetDim(cols, true);
        m_rows = rows;
        m_cols = cols;
    }

    unsigned GetRows() const { return m_rows; }
    unsigned GetCols() const { return m_cols; }
    T& operator()(unsigned r, unsigned c) { return m_data[r][c]; }
    const T& operator()(unsigned r, unsigned c) const { return m_data[r][c]; }
    CNumVector<T>& Row(unsigned r) { return m_data[r]; }
    const CNumVector<T>& Row(unsigned r) const { return m_data[r]; }

    // u32 rows, u32 columns, then the values row by row. Limits and the stream's length are
    // checked before the matrix is sized; on failure the matrix is left as it was. A matrix
    // without columns holds no values, so its row count is not kept: it reads as the empty matrix
    // (a damaged count of rows would otherwise cost one row object each, gigabytes from a few
    // bytes, while the length check sees nothing to read).
    bool Read(CByteReader& in) {
        uint32_t rows = 0, cols = 0;
        if (!in.Get(rows) || !in.Get(cols)) return false;
        if (cols == 0) rows = 0;
        if (rows > kMaxMatrixRows || cols > kMaxMatrixColumns ||
            !in.Has(static_cast<size_t>(rows) * cols * sizeof(T))) {
            in.Skip(in.Remaining() + 1);
            return false;
        }
        CNumMatrix<T> m(rows, cols);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < cols; ++c) in.Get(m.m_data[r][c]);
        if (!in.Ok()) return false;
        *this = std::move(m);
        return true;
    }

    void Write(CByteWriter& out) const {
        out.PutU32(m_rows);
        out.PutU32(m_cols);
        for (unsigned r = 0; r < m_rows; ++r)
            for (unsigned c = 0; c < m_cols; ++c) out.Put(m_data[r][c]);
    }

private:
    std::vector<CNumVector<T>> m_data;
    unsigned m_rows = 0;
    unsigned m_cols = 0;
};

}  // namespace qvx
