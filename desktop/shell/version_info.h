// Version information of the program and the splash picture (the debug state list, which the
// shell makes and shows, lives in desktop/core).
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "desktop/core/debug_state.h"

// The program's version block (no resources on this system: the values are built in).
struct SVersionInfo {
    QString productName = QStringLiteral("6573");
    QString productVersion = QStringLiteral("1.00");
    QString fileVersion = QStringLiteral("1.0.0.0");
    QString companyName = QStringLiteral("Quorvane Corporation");
    QString copyright;
    // The commit the program was built from ("unknown" when the build could not tell).
    QString commit = BuildCommit();
    static QString BuildCommit();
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
