/*
 * Moves a gas-property table between a file and the collected data by way of a local table in both
 * directions, so a refused load or a save leaves the table and file name already held untouched.
 * Both directions report through one helper, which puts the path into a numbered string-table
 * message.
 */
#include "desktop/sample/fpi_transfer.h"

#include "desktop/core/log.h"
#include "desktop/sample/collected_data.h"

namespace {

constexpr unsigned kFirstFpiMessage = 3299;

void ShowStatus(int status, const std::string& path) {
    // Status 2 selects message 3301. A text without %s gets the path after a space, or alone when
    // it is empty.
    CStr text = StringTable::Visible(kFirstFpiMessage + static_cast<unsigned>(status));
    std::u16string t = text.Text();
    const CStr file = CStr::FromUtf8(path);
    const size_t at = t.find(u"%s");
    if (at != std::u16string::npos)
        t.replace(at, 2, file.Text());
    else
        t += (t.empty() ? u"" : u" ") + file.Text();
    CLogMessage().ShowWarning(CStr(std::move(t)));
}

}  // namespace

bool LoadCollectedFpi(CGasAdsCollectedData& data, const std::string& path) {
    qvx::CGasCompressibilityTable loaded;
    const int status = loaded.LoadFromFile(path);
    if (status >= 1 && status <= 10) ShowStatus(status, path);
    if (status < 0 || status > 2) return false;
    data.GetGasPropertyData().m_table = std::move(loaded);
    data.SetFpiFileName(CStr::FromUtf8(path));
    return true;
}

bool SaveCollectedFpi(CGasAdsCollectedData& data, const std::string& path) {
    qvx::CGasCompressibilityTable& table = data.GetGasPropertyData().m_table;
    if (table.IsEmpty()) return false;
    // The table remembers the path of its last file; the save must not change which file the
    // collected data names.
    qvx::CGasCompressibilityTable copy = table;
    const int status = copy.SaveToFile(path);
    if (status != 0) ShowStatus(status, path);
    return status == 0;
}
