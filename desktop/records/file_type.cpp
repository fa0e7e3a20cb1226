/*
 * Holds a fixed table of file types and searches it from the top by file extension, type number or
 * document kind. The three searches are linear and return the first match, so the order of the
 * rows settles which one wins when several share an extension or a kind. Results are references
 * into the constant table and stay valid for the whole run. A failed search yields row 0, whose
 * type is 0 and whose kind is 9.
 */
#include "desktop/records/file_type.h"

#include <iterator>

#include "desktop/records/file_spec.h"

namespace {

// Row order decides which row a lookup returns first: types 5 and 4 and the place of type 41
// are as older versions had them.
const SFileTypeInfo kRows[] = {
    {0, u"", -1, 9},
    {1, u"*.SMP", 1331, 5},
    {2, u"*.MTH", 1349, 3},
    {3, u"*.DMT", 1348, 9},
    {5, u"*.ADP", 1332, 0},
    {4, u"*.ANC", 1333, 1},
    {6, u"*.RPO", 1334, 4},
    {7, u"*.STB", 1335, 8},
    {8, u"*.DEG", 1336, 2},
    {41, u"*.PEN", 1364, 6},
    {11, u"*.MTP", 1339, 7},
    {9, u"*.ALS", 1337, 9},
    {10, u"*.THK", 1338, 9},
    {12, u"*.FPI", 1340, 9},
    {13, u"*.RPT", 1341, 9},
    {14, u"LIST.LST", 1342, 9},
    {15, u"*.SVT", 1343, 9},
    {16, u"*.SAC", 1344, 9},
    {17, u"*.SRO", 1347, 9},
    {18, u"*.BX", 1359, 9},
    {20, u"*.SVT-941", 1343, 9},
    {21, u"*.SAC-941", 1344, 9},
    {22, u"*.SRO-941", 1347, 9},
    {23, u"*.HTM", 1345, 9},
    {24, u"*.PDF", 1346, 9},
    {25, u"*.TXT", 1350, 9},
    {26, u"*.REP", 1341, 9},
    {27, u"*.XLS", 1351, 9},
    {28, u"*.XML", 3335, 9},
    {29, u"*.EMF", 1352, 9},
    {30, u"*.BMP", 1353, 9},
    {31, u"*.PY", 1354, 9},
    {32, u"*.PYW", 1355, 9},
    {33, u"*.PYRPT", 1384, 9},
    {34, u"*.zip", 1356, 9},
    {35, u"*.DB3", 1357, 9},
    {36, u"*.CAL", 1361, 9},
    {37, u"*.VCL", 1385, 9},
    {38, u"*.TPL", 1360, 9},
    {39, u"*.DTA", 1362, 9},
    {40, u"*.HOA", 1363, 9},
    {42, u"*.QNT", 1365, 9},
    {43, u"*.MGD", 1366, 9},
    {44, u"*.DAT", 1382, 9},
    {45, u"*.HIsh", 1381, 9},
    {46, u"*.SEQ", 1367, 9},
    {47, u"*.REF", 1368, 9},
    {48, u"*.DF2", 1369, 9},
    {49, u"*.DF3", 1370, 9},
    {50, u"*.LOG", 1371, 9},
    {51, u"*.CSV", 1372, 9},
    {52, u"*.TXT", 1373, 9},
    {53, u"*.ASC", 1374, 9},
    {54, u"*.MDC", 1375, 9},
    {55, u"*.XLS", 1376, 9},
    {56, u"*.PKE", 1377, 9},
    {57, u"*.*", 1378, 9},
    {58, u"", -1, 9},
};

}  // namespace

size_t CFileTypeData::RowCount() {
    return std::size(kRows);
}
// The index is a position, not a type number: Row(4) holds type 5 and Row(5) type 4. An index past
// the end gives row 0.
const SFileTypeInfo& CFileTypeData::Row(size_t i) {
    return i < std::size(kRows) ? kRows[i] : kRows[0];
}

// A pattern shared by two rows finds only the upper one: a path ending in .TXT gives type 25,
// never 52, and .XLS gives 27, never 55.
const SFileTypeInfo& CFileTypeData::FindByPattern(const CStr& path) const {
    CFileSpec fileSpec(path);
    for (const auto& row : kRows)
        if (CFileSpec(CStr(row.pattern)).HasSameExtension(fileSpec)) return row;
    return kRows[0];
}

const SFileTypeInfo& CFileTypeData::FindByType(int32_t type) const {
    for (const auto& row : kRows)
        if (row.type == type) return row;
    return kRows[0];
}

// Kind 9 stops at row 0 at once, since that row carries 9 itself; kind 4 gives type 6.
const SFileTypeInfo& CFileTypeData::FindByCode(int32_t kind) const {
    for (const auto& row : kRows)
        if (row.kind == kind) return row;
    return kRows[0];
}
