// What the start-up exchange and the status poller need of the object that brings an analyzer up:
// its name, its decisions on failures, and the messages, progress and question it shows.
#pragma once

#include <string>

class CCommInstInitBase {
public:
    static constexpr unsigned kUpdateQuestion = 2361;

    CCommInstInitBase() = default;
    virtual ~CCommInstInitBase() = default;
    CCommInstInitBase(const CCommInstInitBase&) = delete;
    CCommInstInitBase& operator=(const CCommInstInitBase&) = delete;

    virtual std::string GetInstName() const = 0;
    virtual void OnStartupDone(bool ok) = 0;
    virtual void Abort() = 0;
    // The link has failed `count` times in a row; true gives the analyzer up.
    virtual bool OnNoResponse(unsigned long count) {
        (void)count;
        return false;
    }
    // A note with the message formatted with the analyzer's name.
    virtual void ShowMessage(unsigned id) = 0;
    virtual unsigned GetUpdateQuestionId() const { return kUpdateQuestion; }

    // The progress dialog's fields.
    virtual void SetProgressStatus(unsigned textId) { (void)textId; }
    virtual void SetProgressVersions(const std::string& boot, const std::string& app) {
        (void)boot;
        (void)app;
    }
    // A Yes/No question with the message formatted with the analyzer's name. A question that
    // cannot be shown is answered No.
    virtual bool AskYesNo(unsigned id) {
        (void)id;
        return false;
    }
};
