/*
 * Turns chosen script files into two parallel lists, names and texts. Each file is opened, classed
 * by its first bytes, read whole, given CR LF line ends, decoded and cut at its first NUL; a file
 * that is skipped or refused adds to neither list. One code serves the whole import and is judged
 * after the loop, where a refusing code empties both lists.
 */
#include "desktop/python/udr_script_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

constexpr uint64_t kMaxScriptBytes = 0x40000000;

// CR LF for every line end: a lone LF gets its CR, a CR not followed by LF gets its LF, except a
// CR that ends the text.
template <typename Unit>
std::basic_string<Unit> NormaliseLineEnds(const std::basic_string<Unit>& in) {
    // The neighbours are looked up in the input, not in the output, so an added CR or LF never
    // causes another. "a\nb\r\nc\rd" becomes "a\r\nb\r\nc\r\nd"; the pair in the middle passes
    // unchanged.
    std::basic_string<Unit> out;
    out.reserve(in.size() + in.size() / 16);
    for (size_t i = 0; i < in.size(); ++i) {
        const Unit c = in[i];
        if (c == Unit('\n') && (i == 0 || in[i - 1] != Unit('\r'))) out.push_back(Unit('\r'));
        out.push_back(c);
        if (c == Unit('\r') && i + 1 < in.size() && in[i + 1] != Unit('\n'))
            out.push_back(Unit('\n'));
    }
    return out;
}

template <typename Text>
Text UpToNul(const Text& text) {
    const auto nul = text.find(typename Text::value_type(0));
    return nul == Text::npos ? text : text.substr(0, nul);
}

}  // namespace

unsigned ScriptImportWarning(int code) {
    switch (code) {
        case 1:
            return kMsgUDRImportBadUtf8;
        case 2:
            return kMsgUDRImportNonAscii;
        case 3:
            return kMsgUDRImportBigEndian;
        case 4:
            return kMsgUDRImportTooLarge;
        default:
            return 0;
    }
}

// Not the same set as the codes with a warning: 2 warns but keeps the texts, while 5 refuses
// although ScriptImportWarning returns 0 for it.
bool ScriptImportRefused(int code) {
    return code == 1 || code == 3 || code == 4 || code == 5;
}

SScriptFileImport ReadScriptFiles(const std::vector<CStr>& chosen, int freePlaces) {
    SScriptFileImport result;
    std::vector<CStr> paths = chosen;
    if (freePlaces > 1 && paths.size() > static_cast<size_t>(freePlaces))
        paths.resize(static_cast<size_t>(freePlaces));
    namespace fs = std::filesystem;
    for (const CStr& path : paths) {
        const fs::path file(path.ToUtf8());
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::error_code ec;
        const uint64_t size = fs::file_size(file, ec);
        if (ec) continue;
        unsigned char head[4] = {0, 0, 0, 0};
        in.read(reinterpret_cast<char*>(head), 4);
        size_t mark = 0;
        enum { kAnsi, kUtf8, kUtf16 } encoding = kAnsi;
        if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
            encoding = kUtf8;
            mark = 3;
        } else if (head[0] == 0xFF && head[1] == 0xFE) {
            encoding = kUtf16;
            mark = 2;
        } else if ((head[0] == 0xFE && head[1] == 0xFF) ||
                   (head[0] == 0 && head[1] == 0 && head[2] == 0xFE && head[3] == 0xFF)) {
            result.code = 3;
            continue;
        }
        const uint64_t length = size > mark ? size - mark : 0;
        // Tested before the buffer is allocated; exactly 1 GiB still passes.
        if (length > kMaxScriptBytes) {
            result.code = 4;
            continue;
        }
        std::string bytes(static_cast<size_t>(length), '\0');
        // A file shorter than four bytes leaves the stream in a failed state after the read of the
        // head; without clear() the next read would fetch nothing.
        in.clear();
        in.seekg(static_cast<std::streamoff>(mark));
        in.read(bytes.data(), static_cast<std::streamsize>(length));
        // Trims the zero bytes left at the end when fewer bytes arrive than the file size
        // promised.
        bytes.resize(static_cast<size_t>(in.gcount()));
        const bool highBit = std::any_of(bytes.begin(), bytes.end(), [](char b) {
            return (static_cast<unsigned char>(b) & 0x80) != 0;
        });
        CStr text;
        if (encoding == kUtf16) {
            // Low byte first: the bytes AC 20 give 0x20AC. Halving the size drops an odd last
            // byte.
            std::u16string units(bytes.size() / 2, u'\0');
            for (size_t i = 0; i < units.size(); ++i)
                units[i] =
                    static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
            text = CStr(UpToNul(NormaliseLineEnds(units)));
        } else if (encoding == kUtf8) {
            // Line ends can be mended before decoding because the bytes 0D and 0A never occur
            // inside a multi-byte UTF-8 sequence.
            const CStr decoded = CStr::FromUtf8(NormaliseLineEnds(bytes));
            if (decoded.IsEmpty()) {
                result.code = 1;
                continue;
            }
            text = CStr(UpToNul(decoded.Text()));
        } else {
            text = CStr(UpToNul(DecodeWindows1252(NormaliseLineEnds(bytes))));
        }
        if (encoding != kAnsi && highBit) result.code = 2;
        // Only the last extension is dropped: "bet.v2.py" gives "bet.v2".
        result.names.push_back(CStr::FromUtf8(file.stem().string()));
        result.texts.push_back(text);
    }
    if (ScriptImportRefused(result.code)) {
        result.names.clear();
        result.texts.clear();
    }
    return result;
}
