// A spreadsheet file read back by a reader that shares no code with our writer: xlrd, run by the
// system's Python. It reports the first sheet's cells (numbers bit for bit), its warnings, and the
// records of the "Workbook" stream as its container reader hands them out.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <variant>

#include "qvx_system_python.h"

struct SXlsReadBack {
    QString error;  // empty when the file was read
    QStringList sheets;
    QString warnings;  // what the reader logged about the file
    int nrows = 0, ncols = 0;
    std::map<std::pair<int, int>, std::variant<double, QString>> cells;
    // With the formats asked for: the number format of each number cell, as the reader resolves
    // it from the cell's format record ("General" for the general format).
    std::map<std::pair<int, int>, QString> formats;
    // The sheet's dimensions as its record gives them: first row, row after the last, first
    // column, column after the last.
    QJsonArray dimensions;
    int largestRecord = 0;  // the largest record data in the stream, in bytes
    int continueRecords = 0;
    qint64 streamSize = 0;
    qint64 sstTotal = -1, sstUnique = -1;
    // In summary mode: the count and sum of the numbers; the cells are those of the first and
    // the last row only.
    qint64 numberCount = 0;
    double numberSum = 0;

    bool HasText(int row, int column, const QString& text) const {
        auto it = cells.find({row, column});
        return it != cells.end() && std::holds_alternative<QString>(it->second) &&
               std::get<QString>(it->second) == text;
    }
    // The cell as the reader gives it: "" when there is none, a number in its shortest form.
    QString Text(int row, int column) const {
        auto it = cells.find({row, column});
        if (it == cells.end()) return QString();
        if (const auto* s = std::get_if<QString>(&it->second)) return *s;
        return QString::number(std::get<double>(it->second), 'g', 17);
    }
};

inline const char* XlsReadBackScript() {
    return R"PY(
import io, json, struct, sys
import xlrd
from xlrd import compdoc

path, mode = sys.argv[1], sys.argv[2]
log = io.StringIO()
out = {}
formats = mode == 'formats'
book = xlrd.open_workbook(path, logfile=log, verbosity=0, formatting_info=formats)
out['sheets'] = book.sheet_names()
out['biff'] = book.biff_version
sheet = book.sheet_by_index(0)
out['nrows'], out['ncols'] = sheet.nrows, sheet.ncols
cells = []
count, total = 0, 0.0
for r in range(sheet.nrows):
    listed = mode != 'summary' or r in (0, sheet.nrows - 1)
    for c in range(sheet.row_len(r)):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            count += 1
            total += cell.value
            if listed:
                bits = struct.unpack('<Q', struct.pack('<d', cell.value))[0]
                entry = [r, c, 'n', '%016x' % bits]
                if formats:
                    xf = book.xf_list[cell.xf_index]
                    entry.append(book.format_map[xf.format_key].format_str)
                cells.append(entry)
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            if listed:
                cells.append([r, c, 's', cell.value])
        elif cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
            cells.append([r, c, 'other', repr(cell.value)])
out['cells'] = cells
out['numberCount'], out['numberSum'] = count, total

# The records, walked on their own: globals and sheet, each up to its EOF.
with open(path, 'rb') as f:
    data = f.read()
stream = compdoc.CompDoc(data, logfile=log).get_named_stream('Workbook')
out['streamSize'] = len(stream)
pos, ends, largest, continues = 0, 0, 0, 0
while ends < 2 and pos + 4 <= len(stream):
    kind, size = struct.unpack('<HH', stream[pos:pos + 4])
    body = stream[pos + 4:pos + 4 + size]
    largest = max(largest, size)
    if kind == 0x003C:
        continues += 1
    elif kind == 0x00FC:
        out['sst'] = list(struct.unpack('<II', body[:8]))
    elif kind == 0x0200:
        out['dimensions'] = list(struct.unpack('<IIHH', body[:12]))
    elif kind == 0x000A:
        ends += 1
    pos += 4 + size
out['largestRecord'], out['continueRecords'] = largest, continues
out['warnings'] = log.getvalue()
print(json.dumps(out))
)PY";
}

// `summary`: only the first and last rows' cells, with the count and sum of all numbers (for
// sheets too large to list). `formats`: every cell, with the number formats of the numbers.
inline SXlsReadBack ReadXlsBack(const QString& path, bool summary = false, bool formats = false) {
    SXlsReadBack back;
    QProcess p;
    p.start(QStringLiteral(QVX_SYSTEM_PYTHON3),
            {QStringLiteral("-c"), QString::fromUtf8(XlsReadBackScript()), path,
             summary   ? QStringLiteral("summary")
             : formats ? QStringLiteral("formats")
                       : QStringLiteral("full")});
    if (!p.waitForStarted(10000)) {
        back.error = QStringLiteral("the system's Python (" QVX_SYSTEM_PYTHON3 ") did not start");
        return back;
    }
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished(5000);
        back.error = QStringLiteral("xlrd did not finish reading the file within 90 s");
        return back;
    }
    const QByteArray output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        back.error = QStringLiteral("xlrd failed (is python3-xlrd installed?): ") +
                     QString::fromUtf8(p.readAllStandardError());
        return back;
    }
    QJsonParseError parse{};
    const QJsonObject o = QJsonDocument::fromJson(output, &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        back.error = QStringLiteral("unreadable answer: ") + parse.errorString();
        return back;
    }
    for (const auto& s : o.value("sheets").toArray()) back.sheets << s.toString();
    back.warnings = o.value("warnings").toString();
    if (o.value("biff").toInt() != 80)
        back.warnings += QStringLiteral("not BIFF8: %1\n").arg(o.value("biff").toInt());
    back.nrows = o.value("nrows").toInt();
    back.ncols = o.value("ncols").toInt();
    for (const auto& v : o.value("cells").toArray()) {
        const QJsonArray c = v.toArray();
        const std::pair<int, int> at{c.at(0).toInt(), c.at(1).toInt()};
        const QString kind = c.at(2).toString();
        if (kind == QLatin1String("n")) {
            const uint64_t bits = c.at(3).toString().toULongLong(nullptr, 16);
            double d;
            std::memcpy(&d, &bits, sizeof d);
            back.cells[at] = d;
            if (c.size() > 4) back.formats[at] = c.at(4).toString();
        } else if (kind == QLatin1String("s")) {
            back.cells[at] = c.at(3).toString();
        } else {
            back.warnings += QStringLiteral("cell of another kind at %1,%2: %3\n")
                                 .arg(at.first)
                                 .arg(at.second)
                                 .arg(c.at(3).toString());
        }
    }
    back.dimensions = o.value("dimensions").toArray();
    back.largestRecord = o.value("largestRecord").toInt();
    back.continueRecords = o.value("continueRecords").toInt();
    back.streamSize = o.value("streamSize").toInteger();
    const QJsonArray sst = o.value("sst").toArray();
    if (sst.size() == 2) {
        back.sstTotal = sst.at(0).toInteger();
        back.sstUnique = sst.at(1).toInteger();
    }
    back.numberCount = o.value("numberCount").toInteger();
    back.numberSum = o.value("numberSum").toDouble();
    return back;
}
