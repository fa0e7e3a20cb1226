// Process-wide option flags of the instrument model and the feature tables of the product
// families: what one code base switches on for the model "6573".
#pragma once

#include <cstdint>

// The number of option flags; every index outside 0 .. kOptionKeyCount - 1 is refused.
constexpr int kOptionKeyCount = 28;

// Flags with a meaning of their own.
enum EOptionKey : int {
    kOptionReports = 0,
    kOptionHkReport = 1,
    kOptionGridMode = 3,
    kOptionServiceAtSetup = 4,
    kOptionServiceNoPrompt = 5,
    kOptionServiceMode = 6,
    kOptionAccountMode = 8,
    kOptionBasicReports = 14,
};

// An observer of the flags; views that react at once derive from it. The newest observer is told
// first.
class COptionKeyNotify {
public:
    COptionKeyNotify();
    virtual ~COptionKeyNotify();
    COptionKeyNotify(const COptionKeyNotify&) = delete;
    COptionKeyNotify& operator=(const COptionKeyNotify&) = delete;
    virtual void OnOptionKeyChanged(int index, int state) = 0;

private:
    friend void NotifyOptionKeyObservers(int, int);
    COptionKeyNotify* m_next = nullptr;
};

// Setting and clearing an index outside the table changes nothing, tells nobody and answers
// false; querying one answers false. Observers are told of every valid set or clear, changed or
// not.
bool SetOptionKey(int index);
bool ClearOptionKey(int index);
bool IsOptionKeySet(int index);
// Clears every flag (start of the program, tests).
void ResetOptionKeys();

// The model set-up of "6573": capability and feature tables for every family, "6573" current,
// then the start-up flags (0, 1 and 14 set, 2 and 3 clear, 6 when 4 is set).
void SetupModelOptions();
void SetupModelFlags();

// The product families whose files the file manager accepts, all of family kind 2 (the kind the
// export command hands to its exporter): the sibling model's, "Kestrin" and "6573".
class CFileManager;
void SetupModelFamilies(CFileManager& manager);
