// Version information of the program, the splash picture and the debug state list.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

// The program's version block (no resources on this system: the values are built in).
struct SVersionInfo {
    QString productName = QStringLiteral("6573");
    QString productVersion = QStringLiteral("1.00");
    QString fileVersion = QStringLiteral("1.0.0.0");
    QString companyName = QStringLiteral("Quorvane Corporation");
    QString copyright;
};
const SVersionInfo& ProgramVersion();
// The title: text 1573 with the product name and, unless the file version is exactly 1.0.0.0,
// the product version.
QString FormatAppTitle(const SVersionInfo& info);

// Whether the splash is to be shown: chosen in the settings, a run with dialogs, and both files
// ("splash.gif", "splash.wav") in the folder.
bool ShouldShowSplash(int showSplashSetting, bool dialogs, const QString& folder);
// Shows the picture until it is clicked or its animation ends; never blocks a scripted start.
void ShowSplash(const QString& folder);

// Objects that can write their state for diagnosis list themselves here (at most 100).
class CDebugShowStateItem {
public:
    explicit CDebugShowStateItem(std::string name);
    virtual ~CDebugShowStateItem();
    CDebugShowStateItem(const CDebugShowStateItem&) = delete;
    CDebugShowStateItem& operator=(const CDebugShowStateItem&) = delete;
    virtual void WriteState(std::string& out) const = 0;
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

namespace DebugShowState {
// Makes the (empty) list; a second call does nothing.
void Create();
void Release();
bool Exists();
size_t Count();
// The text of the state command: a header line, then each item's name and state.
std::string StatusText();
}  // namespace DebugShowState
