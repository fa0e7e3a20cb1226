// A scripted analyzer for the calibration tests: the link records every request in order, the
// host records log entries and notes and answers questions as the test says, and the wizard
// store keeps the saved records in memory. A temporary folder holds the calibration file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/control/calibration/cal_system.h"
#include "desktop/control/calibration/cal_wizards.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/records_log.h"

namespace caltest {

// Owns a temporary folder for as long as the object lives. The destructor deletes it with its
// contents, so the object has to outlive whatever still reads or writes a path from File().
class CScratch {
public:
    CScratch() {
        // mkdtemp writes the final name over the six X's in place, so the template must be a
        // writable array and not a string literal.
        char templ[] = "/tmp/qvx-cal-XXXXXX";
        char* p = mkdtemp(templ);
        m_path = p ? p : "/tmp";
    }
    ~CScratch() {
        // With the error_code overload a failed removal is ignored instead of being thrown out of
        // a destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The record store's messages go nowhere near a dialog in the tests: they are counted.
class CQuietSink : public IRecordsMessageSink {
public:
    // The sink registers its own address for its lifetime, so it should be built before the code
    // that may report an error. The destructor sets null and does not restore an earlier sink, so
    // two of these must not overlap.
    CQuietSink() { RecordsLog::SetSink(this); }
    ~CQuietSink() override { RecordsLog::SetSink(nullptr); }
    // A copy would not be registered, yet its destructor would still clear the sink of the
    // original.
    CQuietSink(const CQuietSink&) = delete;
    CQuietSink& operator=(const CQuietSink&) = delete;
    void Log(const CStr&) override {}
    // Keeps the code and drops the text. The 0 goes back to the record store as the answer.
    int ShowFileError(int code, const CStr&) override {
        fileErrors.push_back(code);
        return 0;
    }
    void ShowWarning(const CStr&) override {}
    void PostNoteOnce(const CStr&) override {}
    int AskYesNo(const CStr&) override { return 1; }
    std::vector<int> fileErrors;
};

// Each request becomes one line of text, a word followed by its integer arguments, so a test can
// compare a whole sequence, order included, with a list of strings. Every request reports success.
class CFakeLink : public ICalLink {
public:
    std::vector<std::string> sent;
    CCalRecord lastSent;
    // Float arguments of the last request that carried any. Take() does not clear them, so they
    // can still be read after the text was taken.
    std::vector<float> floats;

    bool Cancel() override { return Add("cancel"); }
    bool DoneToIdle() override { return Add("done"); }
    bool StartScaleTransducer(uint32_t s, uint32_t p, float f) override {
        // Kept as a number, because to_string would turn it into text with six decimals.
        floats = {f};
        return Add("scale " + std::to_string(s) + " " + std::to_string(p));
    }
    bool StartZeroTransducer(const uint32_t o[4]) override {
        // The four values are joined without separators: {1, 0, 1, 1} gives "zero 1011". This is
        // unambiguous only while each is a single digit.
        return Add("zero " + std::to_string(o[0]) + std::to_string(o[1]) + std::to_string(o[2]) +
                   std::to_string(o[3]));
    }
    bool StartConfirmTransducerEnter() override { return Add("confirm"); }
    bool StartZeroPressSaveAsRef(uint32_t f) override {
        return Add("saveref " + std::to_string(f));
    }
    bool StartMatchTransducers() override { return Add("match"); }
    bool StartDosingServoCal() override { return Add("dosing"); }
    bool StartBalanceServoCal() override { return Add("balance"); }
    bool StartVolumeAdsorbedCal(float a, float b) override {
        floats = {a, b};
        return Add("volume");
    }
    bool ReqVolumeCalData() override { return Add("voldata"); }
    bool StartPo(uint32_t v) override { return Add("po " + std::to_string(v)); }
    bool ReqCalibration() override { return Add("reqcal"); }
    bool ReqSendCalibration(const CCalRecord& r) override {
        // A copy, so that a test can compare the whole record after the wizard has moved on.
        lastSent = r;
        return Add("sendcal");
    }
    bool ReqResetPressureCal() override { return Add("resetcal"); }
    bool ReqOpenValve(uint32_t v, uint32_t f) override {
        return Add("open " + std::to_string(v) + " " + std::to_string(f));
    }
    bool ReqCloseValve(uint32_t v, uint32_t f) override {
        return Add("close " + std::to_string(v) + " " + std::to_string(f));
    }
    bool ReqServoSampleOn(uint32_t f) override { return Add("servo " + std::to_string(f)); }
    bool ReqServoBalanceEnable(uint32_t f) override {
        return Add("balanceservo " + std::to_string(f));
    }
    bool ReqPressureReference() override { return Add("pressref"); }
    // The requests since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> s;
        // Swapping with an empty list hands the requests over and empties the log in one step.
        // Tests also call Take() without using the result, to drop the requests of their setup.
        s.swap(sent);
        return s;
    }

private:
    bool Add(const std::string& s) {
        sent.push_back(s);
        return true;
    }
};

class CFakeHost : public ICalHost {
public:
    // The clock stands still, so a date written into a calibration record can be compared exactly.
    int64_t now = 1700000000;
    // Each entry pairs a message number with its arguments, so the checks do not depend on any
    // wording.
    std::vector<std::pair<int, std::vector<std::string>>> calLog, msgLog, notes;
    // Both kinds of question land in this one list, in the order they were asked.
    std::vector<int> asked;
    bool answerYes = true, confirmCancel = true;
    std::vector<bool> states;
    bool service = false, rights = true, poTube = true, tall = false, manual = false;
    // Counters rather than flags: a missing or doubled release shows as a value other than 0 at
    // the end of a run. Tests also set them directly to stand for a busy analyzer or a fresh
    // program start.
    int busy = 0, runOnce = 0;
    double po = 0.0;

    int64_t Now() override { return now; }
    void LogCalibration(int id, const std::vector<std::string>& a) override {
        calLog.push_back({id, a});
    }
    void LogMessage(int id, const std::vector<std::string>& a) override {
        msgLog.push_back({id, a});
    }
    void PostNote(int id, const std::vector<std::string>& a) override { notes.push_back({id, a}); }
    bool AskYesNo(int id) override {
        asked.push_back(id);
        return answerYes;
    }
    bool ConfirmCancel(int id) override {
        asked.push_back(id);
        return confirmCancel;
    }
    void ReportCalibrationState(bool full) override { states.push_back(full); }
    bool ServiceMode() const override { return service; }
    bool FullRights() const override { return rights; }
    std::string Title() const override { return "Unit 1"; }
    bool HasPoTube() const override { return poTube; }
    bool HasTallElevator() const override { return tall; }
    bool IsBusy() const override { return busy > 0; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
    bool ManualControl() const override { return manual; }
    void AcquireRunOnce() override { ++runOnce; }
    void ReleaseRunOnce() override { --runOnce; }
    bool IsRunOnceHeld() const override { return runOnce > 0; }
    void SetPoPressure(double p) override { po = p; }
};

// Outlives the single wizard, so a second wizard built on the same store finds what the first one
// saved, as after a program restart.
class CMemoryStore : public ICalWizardStore {
public:
    std::map<uint16_t, std::vector<uint8_t>> records;
    // When false, Save() fails and the earlier record stays as it was.
    bool writable = true;
    bool Load(uint16_t id, std::vector<uint8_t>& b) override {
        auto it = records.find(id);
        // An unknown id leaves the caller's buffer untouched.
        if (it == records.end()) return false;
        b = it->second;
        return true;
    }
    bool Save(uint16_t id, const std::vector<uint8_t>& b) override {
        if (!writable) return false;
        records[id] = b;
        return true;
    }
};

}  // namespace caltest
