#pragma once
// Shared fixture pieces of the form framework tests: the application object, a scripted
// message sink that records what was asked, and focus helpers for real controls.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <deque>
#include <vector>

#include "desktop/ui/ui_env.h"

QApplication& TestApp();

class CTestSink : public IUiMessageSink {
public:
    struct SAsked {
        int id;
        QString text;
    };
    std::vector<SAsked> asked;
    std::deque<EUiAnswer> answers;
    void ShowWarning(int id, const QString& text, QWidget*) override {
        asked.push_back({id, text});
    }
    EUiAnswer AskYesNo(int id, const QString& text, QWidget*) override {
        return Next(id, text, EUiAnswer::No);
    }
    EUiAnswer AskYesNoCancel(int id, const QString& text, QWidget*) override {
        return Next(id, text, EUiAnswer::Cancel);
    }
    std::vector<int> Ids() const {
        std::vector<int> v;
        for (auto& a : asked) v.push_back(a.id);
        return v;
    }

private:
    EUiAnswer Next(int id, const QString& text, EUiAnswer safe) {
        asked.push_back({id, text});
        if (answers.empty()) return safe;
        EUiAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Installs a fresh scripted sink for the life of a test.
struct CScopedSink {
    CTestSink sink;
    CScopedSink() { SetUiMessageSink(&sink); }
    ~CScopedSink() { SetUiMessageSink(nullptr); }
};

// Gives a control the keyboard focus inside its (shown, activated) window.
void FocusOn(QWidget* w);
void Pump();
