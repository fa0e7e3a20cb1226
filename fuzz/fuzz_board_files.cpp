// The controller's board files as it finds them under its root: the boot loader's version text,
// the application image (its CRC), the boot-select marker and the discovery identity. Any
// content, including none, is read without harm.
#include "controller/bootctrl.h"
#include "fuzz_support.h"
#include "platform/board/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        std::string r = qvxfuzz::CScratch::Get().File("root");
        qvx::board::SetRoot(r);
        qvx::board::MakeParentDirs(qvx::board::kPathBootVersion);
        qvx::board::MakeParentDirs(qvx::board::kPathAppImage);
        return r;
    }();
    qvxfuzz::CInput in(data, size);
    const char* files[] = {qvx::board::kPathBootVersion, qvx::board::kPathAppImage,
                           qvx::board::kPathRunAppMarker, qvx::board::kPathBroadcastId};
    const uint8_t present = in.U8();
    for (int i = 0; i < 4; ++i) {
        const std::string path = qvx::board::BoardPath(files[i]);
        std::vector<uint8_t> content = in.Piece();
        if (present & (1 << i))
            qvxfuzz::WriteFile(path, content.data(), content.size());
        else
            std::remove(path.c_str());
    }
    CBootControl::ResetCaches();
    char buf[64];
    CBootControl::GetBootVer(buf, sizeof buf);
    qvxfuzz::Check(std::memchr(buf, 0, sizeof buf) != nullptr, "boot version not terminated");
    CBootControl::GetBootVer(buf, 1);
    CBootControl::GetAppVer(buf, sizeof buf);
    CBootControl::GetAppCRC();
    CBootControl::IsAppSelected();
    std::string model, serial;
    CBootControl::GetBroadcastID(&model, &serial);
    return 0;
}
