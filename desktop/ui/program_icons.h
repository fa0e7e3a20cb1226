#pragma once
// The program's window icons by resource number. The icons are drawn here rather than shipped as
// files, so every build has them and no folder beside the program needs to hold them.
#include <QIcon>
#include <QString>

enum EProgramIcon {
    kIconDocument = 200,     // any record, or a file of a family the program does not list
    kIconFamilyKind2 = 201,  // a file of this program's own family group
    kIconFamilyKind1 = 202,
    kIconFamilyKind4 = 210,
    kIconFamilyKind5 = 219,
};

// The icon of a resource number; an unknown number gives the plain document icon.
QIcon ProgramIcon(int id);

// The icon number of an editor window: records of subset 1050 and 1620 keep the plain document
// icon; any other record is shown with its file's family group, taken from the family (or, when
// that is empty, the first family) looked up in the program's list of families.
int DocumentIconFor(int subsetId, const QString& family, const QString& firstFamily);
