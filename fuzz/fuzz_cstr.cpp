// The string conversions at the program's edges: UTF-8 files, Qt, wide text, the Windows-1252
// code page of older files, and the stored string forms (tagged UTF-16 and the legacy narrow
// form). A conversion that promises a round trip must give back what it was given.
#include <QString>

#include "desktop/core/str.h"
#include "fuzz_support.h"
#include "linklib/bytestream.h"

using qvxfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qvxfuzz::CInput input(data, size);
    const uint8_t kind = input.U8();
    const std::vector<uint8_t> bytes = input.Rest();
    const std::string narrow(bytes.begin(), bytes.end());
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);

    switch (kind % 6) {
        case 0: {
            // UTF-8 in: whatever it decodes to then survives UTF-8 unchanged.
            CStr s = CStr::FromUtf8(narrow);
            CStr again = CStr::FromUtf8(s.ToUtf8());
            Check(again.Text() == s.Text(), "text changed through UTF-8");
            break;
        }
        case 1: {
            // Any UTF-16 units go to Qt and back unchanged (no byte-order marks are guessed).
            CStr s(units);
            CStr back = CStr::FromQString(s.ToQString());
            Check(back.Text() == s.Text(), "text changed through QString");
            break;
        }
        case 2: {
            CStr s(units);
            CStr wide = CStr::FromWide(s.ToWide());
            (void)wide;
            std::string cp = EncodeWindows1252(s.View());
            // Once through the code page, text stays as it is.
            std::u16string once = DecodeWindows1252(EncodeWindows1252(DecodeWindows1252(cp)));
            Check(DecodeWindows1252(EncodeWindows1252(once)) == once,
                  "code page text changed on a second round trip");
            s.GetAsciiPtr();
            break;
        }
        case 3: {
            // A stored string (tagged or legacy form) as read from a record.
            qvx::CByteReader in(bytes);
            CStr s;
            if (!s.Read(in)) break;
            qvx::CByteWriter out;
            s.Write(out);
            Check(out.Size() == s.GetStreamSize(), "string size is not what it writes");
            qvx::CByteReader back(out.Bytes());
            CStr again;
            Check(again.Read(back) && again.Text() == s.Text(), "stored string does not read back");
            break;
        }
        case 4: {
            qvx::CByteReader in(bytes);
            CStr s;
            ReadFixedAnsiText(in, bytes.size() % 97, s);
            qvx::CByteReader in2(bytes);
            CStr t;
            t.ReadAscii(in2, static_cast<int>(bytes.size() % 61));
            IsTaggedRecordNext(in2);
            IsLegacyStringNext(in2);
            break;
        }
        case 5: {
            // The editing members with positions and lengths from outside.
            CStr s(units);
            const int a = static_cast<int>(static_cast<int16_t>(bytes.empty() ? 0 : bytes[0] * 7)),
                      b = static_cast<int>(bytes.size() % 13) - 3;
            s.Mid(a, b);
            s.Left(b);
            s.Right(a);
            s.GetAt(a);
            CStr u(s);
            u.MakeUpper().MakeLower().Trim();
            u.Replace(CStr(u"a"), CStr(u"bb"), a);
            u.Delete(a, b);
            u.InsertChar(b, u'x');
            (void)(u < s);
            (void)(u == s);
            break;
        }
    }
    return 0;
}
