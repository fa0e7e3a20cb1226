/*
 * Converts report text between RTF and QTextDocument, reduces RTF to plain text and rescales a
 * document's fonts from points to pixels. CRtfReader walks the RTF once: braces save and restore
 * an SRtfState, control words change it, and characters gather in m_run until Flush inserts them
 * with the format of the moment. Text must therefore be flushed before the state changes, or it
 * would take on formatting that follows it. WriteReportRtf goes the other way in two passes, since
 * the font and colour tables stand ahead of the text that refers to them.
 */
#include "desktop/report/report_rich_text.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// RTF's own default size when a run names none: 12 points (24 half-points).
constexpr double kRtfDefaultPoints = 12.0;
// Deeper nesting than this is not report text: the extra groups are read as plain groups.
constexpr int kRtfMaxDepth = 256;

// Decides what Character does with plain characters: add them to the text, spell a font name, end
// a colour entry at a semicolon, or drop them.
enum class ERtfDestination { kText, kFontTable, kColourTable, kSkip };

// Everything that RTF limits to a group. An opening brace pushes a copy and the closing one brings
// it back, so a setting that must outlive its group belongs in CRtfReader instead, as the tables
// do.
struct SRtfState {
    ERtfDestination destination = ERtfDestination::kText;
    int font = -1;  // index in the font table; -1: the default font
    double points = kRtfDefaultPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int colour = 0;  // index in the colour table; 0: automatic
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1;
};

// Groups whose content is never text of the item.
bool IsSkippedDestination(const QString& word) {
    // Words are compared whole and with their case, so each variant such as headerl needs its own
    // entry.
    static const char* const kSkipped[] = {"stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "header",
                                           "footer",
                                           "headerl",
                                           "headerr",
                                           "footerl",
                                           "footerr",
                                           "footnote",
                                           "listtable",
                                           "generator",
                                           "themedata",
                                           "fldinst",
                                           "xmlnstbl",
                                           "rsidtbl",
                                           "latentstyles",
                                           "datastore",
                                           "pntext",
                                           "pntxta",
                                           "pntxtb",
                                           "colorschememapping",
                                           "mmathPr",
                                           "listoverridetable",
                                           "filetbl",
                                           "revtbl",
                                           "bkmkstart",
                                           "bkmkend",
                                           "shppict",
                                           "nonshppict",
                                           "userprops",
                                           "docvar"};
    return std::any_of(std::begin(kSkipped), std::end(kSkipped),
                       [&](const char* s) { return word == QLatin1String(s); });
}

class CRtfReader {
public:
    CRtfReader(const QString& rtf, QTextDocument& doc) : m_rtf(rtf), m_doc(doc), m_cursor(&doc) {}

    void Read() {
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        // The handlers called from here leave m_pos on the last character they used, and the
        // loop's own increment then steps past it.
        for (m_pos = 0; m_pos < m_rtf.size(); ++m_pos) {
            const QChar c = m_rtf[m_pos];
            if (c == '{') {
                Flush();
                // Groups nested deeper than report text ever is are read as their parent.
                if (m_stack.size() >= static_cast<size_t>(kRtfMaxDepth))
                    ++m_overflow;
                else
                    m_stack.push_back(m_state);
                continue;
            }
            if (c == '}') {
                Flush();
                // Stores a name that no semicolon ended. This must come before the state is
                // restored, because the font number belongs to the group being closed.
                if (m_state.destination == ERtfDestination::kFontTable && !m_fontName.isEmpty())
                    StoreFontName();
                // The innermost groups are the ones that were not pushed, so their braces are used
                // up first. With 258 open groups the stack holds 256 and m_overflow is 2: two
                // closings only count down, the third pops.
                if (m_overflow > 0) {
                    --m_overflow;
                    continue;
                }
                // Leaves m_state as it is, so that the alignment in effect here is still there for
                // the last paragraph. Whatever follows the closing brace is not read.
                if (m_stack.size() <= 1) break;  // the end of the document's group
                m_state = m_stack.back();
                m_stack.pop_back();
                continue;
            }
            if (c == '\\') {
                ControlWord();
                continue;
            }
            if (c == '\r' || c == '\n') continue;
            Character(c);
        }
        Flush();
        // The last paragraph takes the alignment in effect at the end, unless a paragraph mark
        // already closed it.
        if (!m_pendingParagraph) ApplyAlignment();
    }

private:
    void Character(QChar c) {
        if (m_skipCount > 0) {
            --m_skipCount;
            return;
        }
        switch (m_state.destination) {
            case ERtfDestination::kText:
                if (m_pendingParagraph) Paragraph();
                m_run += c;
                break;
            case ERtfDestination::kFontTable:
                if (c == ';')
                    StoreFontName();
                else
                    m_fontName += c;
                break;
            case ERtfDestination::kColourTable:
                if (c == ';') {
                    // An entry without any component is stored as an invalid colour, meaning
                    // automatic. "\colortbl ;\red255\green0\blue0;" thus gives automatic at 0 and
                    // red at 1, which keeps the positions in step with the numbers used by \cf.
                    m_colours.push_back(m_colourSet ? m_colour : QColor());
                    m_colour = QColor(0, 0, 0);
                    m_colourSet = false;
                }
                break;
            case ERtfDestination::kSkip:
                break;
        }
    }

    void StoreFontName() {
        // Without a font number there is no key to store the name under; it is only cleared, so
        // that it does not run into the next one.
        if (m_state.font >= 0) m_fonts[m_state.font] = m_fontName.trimmed();
        m_fontName.clear();
    }

    // Splits a control word into letters, an optional signed number and one optional space. For
    // "\fs24 A" it passes on "fs" with 24 and leaves m_pos on the space, so the loop goes on at A.
    void ControlWord() {
        if (m_pos + 1 >= m_rtf.size()) return;
        const QChar next = m_rtf[m_pos + 1];
        if (!IsAsciiLetter(next)) {
            ++m_pos;
            ControlSymbol(next);
            return;
        }
        qsizetype j = m_pos + 1;
        while (j < m_rtf.size() && IsAsciiLetter(m_rtf[j])) ++j;
        const QString word = m_rtf.mid(m_pos + 1, j - m_pos - 1);
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        if (j < m_rtf.size() && m_rtf[j] == '-') {
            negative = true;
            ++j;
        }
        int digits = 0;
        while (j < m_rtf.size() && m_rtf[j].isDigit() && m_rtf[j].unicode() < 128) {
            // Longer numbers than any control word takes are cut, not overflowed.
            if (digits < 10) parameter = parameter * 10 + (m_rtf[j].unicode() - '0');
            ++digits;
            hasParameter = true;
            ++j;
        }
        if (negative) parameter = -parameter;
        // One space only ends the word and is not text; a second one would be.
        if (j < m_rtf.size() && m_rtf[j] == ' ') ++j;
        m_pos = j - 1;
        // Ten digits can exceed an int, so 9999999999 arrives as 2147483647.
        Word(word, hasParameter,
             static_cast<int>(std::clamp<long long>(parameter, -2147483647LL, 2147483647LL)));
    }

    void ControlSymbol(QChar symbol) {
        switch (symbol.unicode()) {
            case '\\':
            case '{':
            case '}':
                Character(symbol);
                break;
            case '~':
                Character(QChar(0x00A0));
                break;
            case '_':
                Character(QChar(0x2011));
                break;
            case '*':
                // Marks a group that a reader may ignore. The skipping ends when the closing brace
                // restores the outer destination.
                Flush();
                m_state.destination = ERtfDestination::kSkip;
                break;
            case '\'': {
                if (m_pos + 2 >= m_rtf.size()) {
                    m_pos = m_rtf.size();  // a cut escape ends the text
                    return;
                }
                bool ok = false;
                const int code = m_rtf.mid(m_pos + 1, 2).toInt(&ok, 16);
                // Moves to the second hex digit even if the two do not form a number, so a bad
                // escape is passed over whole.
                m_pos += 2;
                if (!ok) return;
                const char byte = static_cast<char>(code);
                // Bytes 0x80 to 0x9F differ between windows-1252 and Latin-1: 0x96 is an en dash
                // only in the former. When Qt has no such decoder the byte is used as the code
                // point, which is right for the letters from 0xA0 up, such as 0xE9.
                QStringDecoder decode("windows-1252");
                QString decoded =
                    decode.isValid() ? decode(QByteArray(1, byte)) : QString(QChar(code));
                if (decoded.isEmpty()) decoded = QString(QChar(code));
                Character(decoded[0]);
                break;
            }
            case '\r':
            case '\n':
                // An escaped line end is a paragraph break in older writers' output.
                Word(QStringLiteral("par"), false, 0);
                break;
            default:
                break;  // \- (optional hyphen) and unknown symbols draw nothing
        }
    }

    // Applies one control word. The order of the tests matters: destination words and \f come
    // before the test that turns away words outside the text, because the tables are read through
    // them.
    void Word(const QString& word, bool hasParameter, int parameter) {
        // A switch such as \b is on when bare or with a number other than 0; \b0 turns it off.
        const bool on = !hasParameter || parameter != 0;
        if (word == QLatin1String("fonttbl")) {
            Flush();
            m_state.destination = ERtfDestination::kFontTable;
        } else if (word == QLatin1String("colortbl")) {
            Flush();
            m_state.destination = ERtfDestination::kColourTable;
        } else if (IsSkippedDestination(word)) {
            Flush();
            m_state.destination = ERtfDestination::kSkip;
        } else if (m_state.destination == ERtfDestination::kColourTable) {
            const int v = std::clamp(parameter, 0, 255);
            if (word == QLatin1String("red")) {
                m_colour.setRed(v);
                m_colourSet = true;
            } else if (word == QLatin1String("green")) {
                m_colour.setGreen(v);
                m_colourSet = true;
            } else if (word == QLatin1String("blue")) {
                m_colour.setBlue(v);
                m_colourSet = true;
            }
        } else if (word == QLatin1String("f")) {
            // Handled in the font table too, where the number says which entry the following name
            // belongs to.
            Flush();
            m_state.font = parameter;
        } else if (m_state.destination != ERtfDestination::kText) {
            if (word == QLatin1String("uc")) m_state.unicodeSkip = std::max(0, parameter);
            return;
        } else if (word == QLatin1String("deff")) {
            m_defaultFont = parameter;
        } else if (word == QLatin1String("par")) {
            Flush();
            // A second mark in a row has to make the empty paragraph that the first one left
            // pending. In "a\par\par b" the first \par aligns the paragraph of a, the second opens
            // and aligns an empty one, and b starts the third.
            if (m_pendingParagraph) Paragraph();
            ApplyAlignment();
            m_pendingParagraph = true;
        } else if (word == QLatin1String("line")) {
            Character(QChar(QChar::LineSeparator));
        } else if (word == QLatin1String("tab")) {
            Character(QChar('\t'));
        } else if (word == QLatin1String("u")) {
            const int code = parameter < 0 ? parameter + 65536 : parameter;
            Character(QChar(static_cast<char16_t>(code & 0xFFFF)));
            m_skipCount = m_state.unicodeSkip;
            // Returns here because the end of the method would clear the count just set.
            return;
        } else if (word == QLatin1String("uc")) {
            m_state.unicodeSkip = std::max(0, parameter);
        } else if (word == QLatin1String("lquote")) {
            Character(QChar(0x2018));
        } else if (word == QLatin1String("rquote")) {
            Character(QChar(0x2019));
        } else if (word == QLatin1String("ldblquote")) {
            Character(QChar(0x201C));
        } else if (word == QLatin1String("rdblquote")) {
            Character(QChar(0x201D));
        } else if (word == QLatin1String("bullet")) {
            Character(QChar(0x2022));
        } else if (word == QLatin1String("endash")) {
            Character(QChar(0x2013));
        } else if (word == QLatin1String("emdash")) {
            Character(QChar(0x2014));
        } else {
            // Flushes for unknown words as well, which then change nothing; a new formatting word
            // added below is covered already.
            Flush();
            if (word == QLatin1String("plain")) {
                const SRtfState kept = m_state;
                m_state = SRtfState();
                m_state.alignment = kept.alignment;
                m_state.unicodeSkip = kept.unicodeSkip;
            } else if (word == QLatin1String("pard")) {
                m_state.alignment = Qt::AlignLeft;
            } else if (word == QLatin1String("b")) {
                m_state.bold = on;
            } else if (word == QLatin1String("i")) {
                m_state.italic = on;
            } else if (word == QLatin1String("ul")) {
                m_state.underline = on;
            } else if (word == QLatin1String("ulnone")) {
                m_state.underline = false;
            } else if (word == QLatin1String("strike")) {
                m_state.strike = on;
            } else if (word == QLatin1String("fs")) {
                // The number is in half-points: 21 gives 10.5 points. Zero and negative sizes keep
                // the size in effect, and larger numbers are held at 1638 points.
                if (parameter > 0) m_state.points = std::min(parameter, 3276) / 2.0;
            } else if (word == QLatin1String("cf")) {
                m_state.colour = std::max(0, parameter);
            } else if (word == QLatin1String("ql")) {
                m_state.alignment = Qt::AlignLeft;
            } else if (word == QLatin1String("qc")) {
                m_state.alignment = Qt::AlignHCenter;
            } else if (word == QLatin1String("qr")) {
                m_state.alignment = Qt::AlignRight;
            } else if (word == QLatin1String("qj")) {
                m_state.alignment = Qt::AlignJustify;
            }
        }
        m_skipCount = 0;
    }

    // Limited to ASCII on purpose: QChar::isLetter would also accept an accented letter and draw
    // text into the control word before it.
    static bool IsAsciiLetter(QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }

    QTextCharFormat Format() const {
        QTextCharFormat f;
        // A run without \f takes the font that \deff names, or font 0.
        const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
        if (const auto it = m_fonts.find(font); it != m_fonts.end() && !it->second.isEmpty())
            f.setFontFamilies(QStringList{it->second});
        f.setFontPointSize(m_state.points);
        f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(m_state.italic);
        f.setFontUnderline(m_state.underline);
        f.setFontStrikeOut(m_state.strike);
        // For index 0, an index beyond the table or an automatic entry no foreground is set, and
        // the text keeps the default colour of whatever draws it.
        if (m_state.colour > 0 && static_cast<size_t>(m_state.colour) < m_colours.size() &&
            m_colours[static_cast<size_t>(m_state.colour)].isValid())
            f.setForeground(m_colours[static_cast<size_t>(m_state.colour)]);
        return f;
    }

    void Flush() {
        if (m_run.isEmpty()) return;
        m_cursor.insertText(m_run, Format());
        m_run.clear();
    }

    void Paragraph() {
        m_pendingParagraph = false;
        // A fresh block format keeps the new paragraph from inheriting the alignment of the one
        // before; ApplyAlignment sets its own once the paragraph ends.
        m_cursor.insertBlock(QTextBlockFormat(), Format());
    }

    void ApplyAlignment() {
        QTextBlockFormat b = m_cursor.blockFormat();
        b.setAlignment(m_state.alignment);
        m_cursor.setBlockFormat(b);
        // An empty paragraph has no run to carry its font, so the block's character format holds
        // the size that gives the line its height.
        if (m_cursor.block().text().isEmpty()) m_cursor.setBlockCharFormat(Format());
    }

    // Held by reference: the string must outlive the reader.
    const QString& m_rtf;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    qsizetype m_pos = 0;
    SRtfState m_state;
    std::vector<SRtfState> m_stack;
    std::map<int, QString> m_fonts;
    QString m_fontName;
    std::vector<QColor> m_colours;  // entry 0, the automatic colour, comes from the table
    QColor m_colour{0, 0, 0};
    bool m_colourSet = false;
    int m_defaultFont = 0;
    QString m_run;
    int m_skipCount = 0;
    // A paragraph mark ends its paragraph; the next one starts when text follows, so that the
    // mark after the last paragraph adds no empty one.
    bool m_pendingParagraph = false;
    int m_overflow = 0;
};

QString EscapeRtf(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += c;
        } else if (u == '\t') {
            // The space ends the control word; without it a following letter would become part of
            // the word.
            out += QLatin1String("\\tab ");
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += QLatin1String("\\line ");
        } else if (u == 0x00A0) {
            out += QLatin1String("\\~");
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += c;
        } else {
            // Unicode with a question mark for readers that do not know \u.
            out += QStringLiteral("\\u%1?").arg(static_cast<int16_t>(u));
        }
    }
    return out;
}

QString FamilyOf(const QFont& f) {
    const QStringList families = f.families();
    return families.isEmpty() ? f.family() : families.first();
}

}  // namespace

bool IsReportRtf(const QString& text) {
    return text.startsWith(QLatin1String("{\\rtf"));
}

// Replaces the document's content. Text that is not RTF returns false and leaves the document
// untouched.
bool ReadReportRtf(const QString& rtf, QTextDocument& doc) {
    if (!IsReportRtf(rtf)) return false;
    CRtfReader reader(rtf, doc);
    reader.Read();
    return true;
}

QString WriteReportRtf(const QTextDocument& doc, int dpiY) {
    struct SRun {
        QString text;
        QFont font;
        QColor colour;  // invalid: automatic
    };
    struct SParagraph {
        Qt::Alignment alignment;
        std::vector<SRun> runs;
    };
    std::vector<SParagraph> paragraphs;
    std::vector<QString> faces;
    std::vector<QColor> colours;
    auto faceIndex = [&](const QString& face) {
        const auto it = std::find(faces.begin(), faces.end(), face);
        if (it != faces.end()) return static_cast<int>(it - faces.begin());
        faces.push_back(face);
        return static_cast<int>(faces.size()) - 1;
    };
    // Table position plus one, since entry 0 stands for automatic: the first colour found gets 1,
    // and an invalid colour gives 0 and is not added.
    auto colourIndex = [&](const QColor& c) {
        if (!c.isValid()) return 0;
        const auto it = std::find(colours.begin(), colours.end(), c);
        if (it != colours.end()) return static_cast<int>(it - colours.begin()) + 1;
        colours.push_back(c);
        return static_cast<int>(colours.size());
    };
    const QFont base = doc.defaultFont();
    // The base font goes in first, so that it gets number 0, the one \deff0 refers to.
    faceIndex(FamilyOf(base));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        SParagraph p{block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, {}};
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            // What the fragment sets itself wins; the rest comes from the document's default font.
            SRun run{fragment.text(), f.font().resolve(base), QColor()};
            // A format without a foreground still returns a black brush, so the property is tested
            // first; otherwise automatic text would be written as explicit black.
            if (f.hasProperty(QTextFormat::ForegroundBrush)) run.colour = f.foreground().color();
            faceIndex(FamilyOf(run.font));
            colourIndex(run.colour);
            p.runs.push_back(std::move(run));
        }
        if (p.runs.empty()) {
            // An empty paragraph keeps the size of its mark.
            const QTextCharFormat f = block.charFormat();
            p.runs.push_back({QString(), f.font().resolve(base), QColor()});
        }
        paragraphs.push_back(std::move(p));
    }
    // Prefers the point size and converts pixels only where there is none, as after
    // ScaleReportDocument: 16 pixels at 96 dpi are 12 points, written as 24.
    auto halfPoints = [dpiY](const QFont& f) {
        double points = f.pointSizeF();
        if (points <= 0 && f.pixelSize() > 0 && dpiY > 0) points = f.pixelSize() * 72.0 / dpiY;
        if (points <= 0) points = kRtfDefaultPoints;
        return std::max(1, static_cast<int>(std::lround(points * 2)));
    };
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
    for (size_t i = 0; i < faces.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil %2;}").arg(i).arg(EscapeRtf(faces[i]));
    out += '}';
    if (!colours.empty()) {
        // The leading semicolon writes the empty entry 0, which shifts the real colours to 1 and
        // up as colourIndex numbers them.
        out += QStringLiteral("{\\colortbl ;");
        for (const QColor& c : colours)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(c.red())
                       .arg(c.green())
                       .arg(c.blue());
        out += '}';
    }
    out += QStringLiteral("\r\n");
    for (const SParagraph& p : paragraphs) {
        // \pard clears the previous paragraph's alignment, which is why left alignment needs no
        // word of its own.
        out += QStringLiteral("\\pard");
        if (p.alignment & Qt::AlignHCenter)
            out += QStringLiteral("\\qc");
        else if (p.alignment & Qt::AlignRight)
            out += QStringLiteral("\\qr");
        else if (p.alignment & Qt::AlignJustify)
            out += QStringLiteral("\\qj");
        for (const SRun& r : p.runs) {
            // \plain clears the run before, so below only attributes that are on have to be
            // written. It must stay first, as it would undo the words ahead of it.
            out += QStringLiteral("\\plain\\f%1\\fs%2")
                       .arg(faceIndex(FamilyOf(r.font)))
                       .arg(halfPoints(r.font));
            if (r.font.bold()) out += QStringLiteral("\\b");
            if (r.font.italic()) out += QStringLiteral("\\i");
            if (r.font.underline()) out += QStringLiteral("\\ul");
            if (r.font.strikeOut()) out += QStringLiteral("\\strike");
            if (const int c = colourIndex(r.colour); c > 0) out += QStringLiteral("\\cf%1").arg(c);
            // Ends the last control word. Without the space a run "5" after \fs24 would be read as
            // size 245.
            out += ' ';
            out += EscapeRtf(r.text);
        }
        // The last paragraph gets its mark too; the reader adds no empty paragraph for it.
        out += QStringLiteral("\\par\r\n");
    }
    out += '}';
    return out;
}

QString ReportRtfToPlain(const QString& text) {
    if (!IsReportRtf(text)) return text;
    QTextDocument doc;
    ReadReportRtf(text, doc);
    QString plain = doc.toPlainText();
    // \line arrives as a line separator and \~ as a no-break space; the result is to hold an
    // ordinary newline and blank.
    plain.replace(QChar(QChar::LineSeparator), QChar('\n'));
    plain.replace(QChar(QChar::Nbsp), QChar(' '));
    return plain;
}

// Turns point sizes into pixel sizes for the given resolution: 12 points at 96 dpi become 16
// pixels. A second call changes nothing, because formats without a point size are passed through.
void ScaleReportDocument(QTextDocument& doc, int dpiY) {
    if (dpiY <= 0) return;
    auto toPixels = [dpiY](QTextCharFormat f) {
        const double points = f.fontPointSize();
        if (points > 0) {
            // The point size is removed so that the format carries one size only.
            f.clearProperty(QTextFormat::FontPointSize);
            f.setProperty(QTextFormat::FontPixelSize,
                          std::max(1, static_cast<int>(std::lround(points * dpiY / 72.0))));
        }
        return f;
    };
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The ranges are copied out before any format is set, since setting one can split or merge
        // the fragments being walked. The positions stay valid because no text changes.
        std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> runs;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.push_back({{fragment.position(), fragment.length()}, fragment.charFormat()});
        }
        for (const auto& [range, format] : runs) {
            cursor.setPosition(range.first);
            cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
            cursor.setCharFormat(toPixels(format));
        }
        // Drops the selection left by the last run, so the block format goes to this block alone.
        // It also scales empty paragraphs, which have no fragments.
        cursor.setPosition(block.position());
        cursor.setBlockCharFormat(toPixels(block.charFormat()));
    }
}
