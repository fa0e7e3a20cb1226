// Fixtures of the analysis-control tests: a scratch folder with a file manager, sample files, a
// stand-in for the analyzer's operation channel and builders of the wire records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/control/analysis_state.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/subset_file.h"
#include "desktop/sample/sample.h"
#include "linklib/bytestream.h"

namespace ctest {

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char templ[] = "/tmp/qvx-control-XXXXXX";
        char* p = mkdtemp(templ);
        m_path = p ? p : "/tmp";
    }
    ~ScratchDir() {
        // With an error code the removal reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    CFileSpec FileSpecOf(const std::string& name) const {
        return CFileSpec(CStr::FromUtf8(File(name)));
    }

private:
    std::string m_path;
};

// The type of value decides how many bytes are written, so callers pass the exact width of the
// field, as in uint16_t{1}. There is no range check here: at plus that width must stay within N.
template <size_t N, typename T>
void Put(SWireRecord<N>& r, size_t at, T value) {
    qvx::CByteWriter::Encode(value, reinterpret_cast<uint8_t*>(r.data() + at));
}

inline CComOperTypes::SOperationState OperState(uint32_t state, uint16_t points,
                                                uint32_t freeSpace = 0) {
    CComOperTypes::SOperationState s;
    Put(s, 8, state);
    Put(s, 12, points);
    Put(s, 28, freeSpace);
    return s;
}

struct SPointIn {
    float p, q, po;
    uint16_t minutes;
};

// The default count 0xFFFF means the number of points given; another value lets a test report a
// count that differs from the data. Each quantity has its own block: point 1 has p at 16, q at
// 8016, minutes at 16014 and po at 24016. The p block has room for 2000 floats before q begins at
// 8012.
inline CComOperTypes::SAnalysisData AnalysisData(const std::vector<SPointIn>& points,
                                                 float po0 = 770.0f, uint16_t count = 0xFFFF) {
    CComOperTypes::SAnalysisData d;
    Put(d, 0, po0);
    Put(d, 4, uint16_t{1});
    Put(d, 8, count == 0xFFFF ? static_cast<uint16_t>(points.size()) : count);
    for (size_t i = 0; i < points.size(); ++i) {
        Put(d, 12 + 4 * i, points[i].p);
        Put(d, 8012 + 4 * i, points[i].q);
        Put(d, 16012 + 2 * i, points[i].minutes);
        Put(d, 24012 + 4 * i, points[i].po);
    }
    return d;
}

// The analyzer's operation channel as the run sees it: requests recorded, answers given by the
// test.
class FakeRequests : public IAnalysisRequests {
public:
    // Like the other requests it is accepted at once and leaves a word in the log, so tests can
    // check order as well as number. lastStart holds just the latest start.
    bool StartAnalysis(const CAnalysisDataTypes::SStartAnalysis& start) override {
        log.push_back("start");
        lastStart = start;
        return true;
    }
    bool ReqAnalysisData(CComOperFENotify*) override {
        log.push_back("data");
        return true;
    }
    bool ReqFreespaceData(CComOperFENotify*) override {
        log.push_back("freespace");
        return true;
    }
    bool ReqOperState(CComOperFENotify*) override {
        log.push_back("state");
        return true;
    }
    bool DoneToIdle() override {
        log.push_back("done");
        return true;
    }
    bool Cancel() override {
        log.push_back("cancel");
        return true;
    }
    // Logged as "forget" to keep it apart from Cancel, which logs "cancel".
    void CancelRequests(CComOperFENotify*) override { log.push_back("forget"); }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& s : log) n += s == what;
        return n;
    }
    std::vector<std::string> log;
    CAnalysisDataTypes::SStartAnalysis lastStart;
};

// Stores analysis conditions into a sample file, as the conditions editor does.
inline bool StoreConditions(const CFileSpec& fileSpec, const CGasAdsAnalysisCond& cond) {
    // Adapter that lets WriteSubset store the conditions: the write calls go straight to the
    // referenced object, and reading gives 0 because nothing is loaded through it. It keeps a
    // reference, so the conditions must outlive it.
    class CMember : public CFileMMI {
    public:
        explicit CMember(const CGasAdsAnalysisCond& c) : CFileMMI(nullptr), m_c(c) {}
        uint16_t GetSubsetId() const override { return CGasAdsAnalysisCond::kSubsetId; }
        void SetDefaults() override {}
        uint32_t GetDataSize() const override { return m_c.GetDataSize(); }
        uint16_t Write(COutStream& out) const override { return m_c.Write(out); }
        uint16_t ReadData(CInStream&) override { return 0; }
        uint16_t WriteData(COutStream& out) const override { return m_c.WriteData(out); }

    private:
        const CGasAdsAnalysisCond& m_c;
    };
    // Declared before the file, which takes its address, so that it is destroyed after it.
    Hub plain;
    CSubsetFile f(&plain, fileSpec, SHubKey{}, kOpenOrCreate);
    CMember member(cond);
    // A result of 0 means nothing was written; the function then returns without committing.
    // Otherwise the success of Flush is the result.
    if (f.WriteSubset(&member) == 0) return false;
    f.Commit();
    return f.Flush();
}

// A wizard that records the keys its states send.
class KeyWizard : public CWizzardHandler {
public:
    // Keys are kept in the order they arrive, repeats included, and trigger nothing.
    void OnKey(int32_t key) override { keys.push_back(key); }
    std::vector<int32_t> keys;
};

}  // namespace ctest
