#pragma once
// Shared fixture pieces of the form framework tests: the application object, a scripted
// message sink that records what was asked, and focus helpers for real controls.
#include <QApplication>
#include <QColor>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <deque>
#include <iosfwd>
#include <memory>
#include <vector>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/ui/ui_env.h"

QApplication& TestApp();

// How the assertions print Qt values, compiled once here: readable texts in failures, and no
// printer templates instantiated over each character of a string in every test file.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& texts, std::ostream* out);
void PrintTo(const QColor& colour, std::ostream* out);

// Core's scripted sink, installed for a test behind an open application log (the framework's
// messages go through CLogMessage). It also keeps each message as text with the framework message
// id it matches, and takes answers as EUiAnswer values.
class CTestSink : public CScriptedMessageSink {
public:
    struct SAsked {
        int id;  // -1: not one of the framework's messages
        QString text;
    };
    std::vector<SAsked> asked;
    std::deque<EUiAnswer> answers;
    int32_t ShowMessage(const CStr& text, int32_t kind, void* parent, bool noteLayout) override;
    std::vector<int> Ids() const {
        std::vector<int> v;
        for (auto& a : asked) v.push_back(a.id);
        return v;
    }
};

// Installs a fresh scripted sink and opens the application log in a scratch folder for the life
// of a test.
struct CScopedSink {
    std::shared_ptr<CTestSink> holder = std::make_shared<CTestSink>();
    CTestSink& sink = *holder;
    QTemporaryDir dir;
    CStr oldProgram;
    CScopedSink();
    ~CScopedSink();
};

// Gives a control the keyboard focus inside its (shown, activated) window.
void FocusOn(QWidget* w);
void Pump();
