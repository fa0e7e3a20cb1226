/*
 * Does the file work of the core tests: loads the language table from the source tree, makes and
 * removes scratch folders, and reads or writes whole files in binary mode, so that line ends stay
 * as they are.
 */
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "qvx_source_dir.h"

namespace coretest {

void LoadTexts() {
    // The static makes the load run once per process; later calls only check the remembered
    // result.
    static bool loaded =
        StringTable::Load(std::string(QVX_SOURCE_DIR) + "/desktop/resources/texts-en.tsv");
    ASSERT_TRUE(loaded);
}

ScratchDir::ScratchDir() {
    static std::atomic<int> counter{0};
    // The process id separates parallel runs, the counter separates folders within one run.
    m_path = std::filesystem::temp_directory_path() /
             ("qvx_core_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(m_path, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace coretest
