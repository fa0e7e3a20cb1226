// The user menu: documents a site lists in "menu.txt" beside the program, shown in the Help
// popup without rebuilding the program.
#pragma once

#include <QString>
#include <functional>
#include <vector>

struct SUserMenuEntry {
    enum EKind { kItem, kSubMenu };
    EKind kind = kItem;
    QString text;
    QString path;      // items: the full path of the file
    int command = 0;   // items: 1400 + the number of items before it
    int subMenu = -1;  // items: index of the sub-menu entry holding it, -1 for the popup itself
};

// Lines longer than this end the reading: that line and all after it are ignored.
constexpr int kUserMenuMaxLine = 4094;
constexpr int kUserMenuFirstCommand = 1400;

// Reads the file's text (8-bit, Windows-1252). `exists` answers whether an item's file is there;
// an item whose file is missing takes no command.
std::vector<SUserMenuEntry> ParseUserMenu(const QByteArray& content, const QString& folder,
                                          const std::function<bool(const QString&)>& exists);
