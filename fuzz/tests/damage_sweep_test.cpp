// Damage sweeps of the binary readers: a small valid file as the program writes it, cut at every
// length and with every single byte flipped (long runs of one byte value sampled), read under the
// sanitizers. Every damaged input must give a clean error or a result, never a crash, and a reader
// that opens a file for writing must leave its bytes as they were. A truncated record must fail.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"
#include "desktop/gas/gas_compressibility_table.h"
#include "desktop/records/file_attr.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/subset_format.h"
#include "records_fakes.h"
#include "sim/intel_hex.h"
#include "sim/scenario.h"

// A damaged length must end in a clean error, not in gigabytes: an allocation this large from a
// file of a few kilobytes stops the test at once instead of exhausting the machine.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=512";
}

namespace {

using Bytes = std::vector<uint8_t>;
using qvxfuzz::CBlobRecord;

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// The positions a sweep damages: every one, except inside a long run of one byte value (a
// directory's empty slots, padding), where a cut or a flip at one place reads as at the next. Of
// such a run it keeps the first and last kRunEdge bytes, where the run meets what is around it,
// and every kRunStride-th between them; the stride is prime, so over a run it falls on every
// position within a fixed-size slot or field.
constexpr size_t kRunEdge = 24;
constexpr size_t kRunStride = 53;
constexpr size_t kLongRun = 2 * kRunEdge + kRunStride;

std::vector<size_t> SweepPositions(const Bytes& good) {
    std::vector<size_t> at;
    for (size_t start = 0; start < good.size();) {
        size_t end = start + 1;
        while (end < good.size() && good[end] == good[start]) ++end;
        const size_t run = end - start;
        for (size_t i = start; i < end; ++i) {
            const size_t k = i - start;
            if (run < kLongRun || k < kRunEdge || end - i <= kRunEdge || k % kRunStride == 0)
                at.push_back(i);
        }
        start = end;
    }
    return at;
}

// Damaged forms of `good` at the sweep's positions: each truncation, then each byte flipped (all
// bits). A large file is swept in shards (every `shards`-th position from `shard`) that run as
// tests of their own.
template <typename F>
void Sweep(const Bytes& good, F&& read, size_t shard = 0, size_t shards = 1) {
    const std::vector<size_t> at = SweepPositions(good);
    for (size_t k = shard; k < at.size(); k += shards)
        read(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at[k])), true, at[k]);
    for (size_t k = shard; k < at.size(); k += shards) {
        Bytes damaged = good;
        damaged[at[k]] ^= 0xFF;
        read(damaged, false, at[k]);
    }
}

// ---- subset files --------------------------------------------------------------------------

// A subset file is some 40 KB, most of it the directory's empty slots: its sweep runs in four
// shards so that each test takes a second or two.
constexpr size_t kSubsetShards = 4;

class SubsetFileSweep : public ::testing::TestWithParam<size_t> {
protected:
    std::string Path(const char* name) const { return qvxfuzz::CScratch::Get().File(name); }

    // Attributes, two records and (optionally) a segment, written by the store.
    Bytes WriteGoodFile(bool withSegment) {
        const std::string path = Path(withSegment ? "segment.smp" : "good.smp");
        std::remove(path.c_str());
        CSubsetFile* f = hub.OpenFile(&owner, CFileSpec(CStr::FromUtf8(path)), kAccessExclusive,
                                      false, kOpenOrCreate);
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        f->SetAttribute(kAttrFamily, CStr(u"6573"));
        CBlobRecord a(nullptr, 10), b(nullptr, 11);
        a.data = Pattern(24, 1);
        b.data = Pattern(70, 2);
        EXPECT_NE(f->WriteSubset(&a), 0);
        EXPECT_NE(f->WriteSubset(&b), 0);
        if (withSegment) {
            CBlobRecord s(nullptr, 0);
            s.data = Pattern(50, 3);
            uint16_t id = 0;
            EXPECT_TRUE(WriteRecordToSegment(*f, &owner, 0, s, id));
        }
        f->Commit();
        EXPECT_TRUE(f->Flush());
        hub.CloseFile(&owner, f);
        return qvxfuzz::ReadFile(path);
    }

    // Opens the bytes for reading and writing, reads every subset (segments too when asked) and
    // closes; returns what read, by id. The file's bytes must be as they were.
    std::map<uint16_t, Bytes> ReadDamaged(const Bytes& bytes, bool segments) {
        const std::string path = Path("damaged.smp");
        layer.Put(path, bytes.data(), bytes.size());
        std::map<uint16_t, Bytes> read;
        {
            CSubsetFile f(&hub, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, 0);
            if (f.IsOpen()) {
                f.GetAttributeGroup();
                for (uint16_t id : f.GetSubsetIds()) {
                    if (id == kSubsetDirectory || id == kSubsetAttributes) continue;
                    CBlobRecord r(nullptr, id);
                    const bool segment = id >= f.GetFirstTemporaryId() && id <= kLastTemporaryId;
                    if (segment && !segments) continue;
                    if (segment ? ReadRecordFromSegment(f, &owner, id, r) : f.ReadFromFile(&r) != 0)
                        read[id] = r.data;
                }
            }
        }
        EXPECT_EQ(layer.Get(path), bytes) << "reading a damaged file wrote to it";
        return read;
    }

    void SweepFile(bool segments) {
        const Bytes good = WriteGoodFile(segments);
        ASSERT_GT(good.size(), 14000u);
        const std::map<uint16_t, Bytes> expected = ReadDamaged(good, segments);
        ASSERT_EQ(expected.size(), segments ? 3u : 2u);
        Sweep(
            good,
            [&](const Bytes& damaged, bool truncated, size_t at) {
                std::map<uint16_t, Bytes> got = ReadDamaged(damaged, segments);
                if (!truncated) return;
                // A cut file never reads a subset as something it was not.
                for (const auto& [id, bytes] : got) {
                    auto it = expected.find(id);
                    ASSERT_TRUE(it != expected.end() && it->second == bytes)
                        << "subset " << id << " read wrongly from a file cut at " << at;
                }
            },
            GetParam(), kSubsetShards);
    }

    qvxfuzz::CQuietSink sink;
    qvxfuzz::CMemoryLayer layer;
    CFileManager hub{CStr(u"6573")};
    qvxfuzz::COwner owner{&hub};
};

TEST_P(SubsetFileSweep, DamagedFilesOpenCleanlyAndStayUnwritten) {
    SweepFile(false);
}

// A flipped length byte must never size a segment's buffer beyond the file.
TEST_P(SubsetFileSweep, DamagedSegmentsReadCleanly) {
    SweepFile(true);
}

// Entries that do not fit the file are damage, never a reason to grow it, and a rewrite never
// frees the header.
TEST_P(SubsetFileSweep, ASmallWriteToADamagedFileKeepsItWhole) {
    const Bytes good = WriteGoodFile(false);
    const std::string path = Path("written.smp");
    const CFileSpec fileSpec(CStr::FromUtf8(path));
    Sweep(
        good,
        [&](const Bytes& damaged, bool, size_t at) {
            layer.Put(path, damaged.data(), damaged.size());
            bool wrote = false;
            {
                CSubsetFile f(&hub, fileSpec, SHubKey{}, 0);
                if (!f.IsOpen()) return;
                CBlobRecord r(nullptr, 500);
                r.data = Pattern(16, 4);
                wrote = f.WriteSubset(&r) != 0;
                if (wrote) f.Commit();
                wrote = wrote && f.Flush();
            }
            EXPECT_LE(layer.Get(path).size(), damaged.size() + 65536u)
                << "a small write grew a file damaged at " << at;
            if (!wrote) return;
            CSubsetFile again(&hub, fileSpec, SHubKey{}, kOpenReadOnly);
            EXPECT_TRUE(again.IsOpen())
                << "a file damaged at " << at << " no longer opens after a write";
        },
        GetParam(), kSubsetShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, SubsetFileSweep, ::testing::Range<size_t>(0, kSubsetShards));

// ---- versioned records -----------------------------------------------------------------------

template <typename Record>
void SweepRecord(const Record& good) {
    COutStream out;
    ASSERT_NE(good.Write(out), 0);
    const Bytes bytes = out.Take();
    Sweep(bytes, [&](const Bytes& damaged, bool truncated, size_t at) {
        Record r;
        CInStream in(damaged);
        const bool ok = r.Read(in) != 0;
        if (truncated) {
            EXPECT_FALSE(ok) << "a record cut at " << at << " read as whole";
        } else if (ok) {
            COutStream now;
            r.Write(now);
            EXPECT_EQ(now.Size(), r.GetDataSize()) << "flipped byte " << at;
        }
    });
}

TEST(RecordSweep, TablesOfRecordsAndValuesAndTheFreeList) {
    CFAttrTable attributes;
    attributes.Append(CFAttrDesc(kAttrFamily, CStr(u"6573")));
    attributes.Append(CFAttrDesc(kAttrDescription, CStr(u"Gerät")));
    SweepRecord(attributes);
    TDynamicTable<double, 0> values;
    values.Items() = {1.5, -2.0, 1e300};
    SweepRecord(values);
    CFreeList free;
    free.Free(1000, 200);
    free.Free(5000, 18);
    SweepRecord(free);
}

TEST(RecordSweep, AttributeGroupsInTheirCurrentForm) {
    CFAttrGroup g;
    g.SetAttribute(kAttrFamily, CStr(u"6573"));
    g.SetAttribute(kAttrState, CStr(u"16"));
    COutStream out;
    g.Write(out);
    Sweep(out.Take(), [&](const Bytes& damaged, bool truncated, size_t at) {
        CFAttrGroup r;
        CInStream in(damaged);
        const bool ok = r.Read(in) != 0;
        if (truncated) {
            EXPECT_FALSE(ok) << "cut at " << at;
            EXPECT_EQ(r.GetCount(), 0u) << "a group cut at " << at << " was half-filled";
        }
    });
}

// ---- model files and gas tables ------------------------------------------------------------

Bytes GoodModel() {
    qvx::SDFTModelHeader h;
    h.Set(0, 0, 0, 77.35, "Nitrogen", "N2 slit");
    h.type = "DFT";
    qvx::CNumMatrix<double> k(3, 4);
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c) k(r, c) = 0.1 * (r + 1) * (c + 1);
    return qvx::CDFTModel::WriteBytes(h, 0.01, {0.01, 0.1, 0.5}, {5, 10, 20, 40}, k);
}

TEST(ModelSweep, DamagedDftModelsAreRefused) {
    const Bytes good = GoodModel();
    qvx::CDFTModel model;
    ASSERT_TRUE(model.ReadFromBytes(good));
    Sweep(good, [&](const Bytes& damaged, bool truncated, size_t at) {
        qvx::CDFTModel m;
        const bool ok = m.ReadFromBytes(damaged);
        if (truncated) {
            EXPECT_FALSE(ok) << "a model cut at " << at << " read as whole";
            EXPECT_FALSE(m.IsValid()) << "cut at " << at;
        }
    });
}

qvx::CGasCompressibilityTable GoodTable() {
    qvx::CGasCompressibilityTable t;
    t.SetData({10, 100, 760}, {70, 77.35, 90},
              {{0.999, 0.9995, 0.9998}, {0.99, 0.995, 0.998}, {0.96, 0.97, 0.98}}, {200, 760, 2700},
              {100, 400, 1500}, {0.1, 0.1, 0.1}, {34.6, 34.7, 35.0});
    return t;
}

Bytes Stream(const qvx::CGasCompressibilityTable& t) {
    qvx::CByteWriter out;
    t.WriteData(out);
    return out.Take();
}

TEST(GasTableSweep, DamagedStreamsLeaveTheTableAsItWas) {
    const qvx::CGasCompressibilityTable good = GoodTable();
    const Bytes bytes = Stream(good);
    // The table a damaged stream is read into already holds another gas.
    qvx::CGasCompressibilityTable other;
    other.SetData({1, 2}, {100, 200}, {{1, 1}, {0.9, 0.95}}, {5, 50}, {1, 10}, {0, 0}, {20, 21});
    const Bytes otherBytes = Stream(other);
    Sweep(bytes, [&](const Bytes& damaged, bool truncated, size_t at) {
        qvx::CGasCompressibilityTable t = other;
        qvx::CByteReader in(damaged);
        const bool ok = t.ReadData(in);
        if (truncated) {
            EXPECT_FALSE(ok) << "a stream cut at " << at << " read as whole";
        }
        if (!ok) {
            EXPECT_EQ(Stream(t), otherBytes) << "a failed read at " << at << " changed the table";
        }
    });
}

TEST(GasTableSweep, DamagedFpiTextsLoadOrStopCleanly) {
    const std::string text = GoodTable().SaveToText();
    Sweep(Bytes(text.begin(), text.end()), [&](const Bytes& damaged, bool, size_t) {
        qvx::CGasCompressibilityTable t;
        const int status = t.LoadFromText(std::string(damaged.begin(), damaged.end()));
        EXPECT_GE(status, 0);
        t.SaveToText();
    });
}

// ---- simulator inputs ------------------------------------------------------------------------

TEST(IntelHexSweep, ADamagedRecordIsNeverTakenAsData) {
    const std::string good = qvx::sim::MakeIntelHex(Pattern(48, 9), 0x1000);
    // The records' bytes as the good text gives them.
    auto records = [](const std::string& text) {
        std::vector<std::pair<uint16_t, Bytes>> out;
        qvx::sim::CHexRecordReader reader;
        for (char c : text) {
            qvx::sim::EHexRecord kind = reader.Add(c);
            if (kind == qvx::sim::EHexRecord::Data)
                out.emplace_back(reader.Address(), reader.Data());
            if (kind != qvx::sim::EHexRecord::Incomplete) reader.Reset();
        }
        return out;
    };
    const auto expected = records(good);
    ASSERT_EQ(expected.size(), 3u);
    Sweep(Bytes(good.begin(), good.end()), [&](const Bytes& damaged, bool, size_t at) {
        // Every data record taken from damaged text is one of the good ones, unchanged.
        for (const auto& r : records(std::string(damaged.begin(), damaged.end()))) {
            bool known = false;
            for (const auto& e : expected) known = known || e == r;
            EXPECT_TRUE(known) << "damage at " << at << " gave a record at " << r.first;
        }
    });
}

TEST(ScenarioSweep, DamagedScenariosParseOrSayWhichLine) {
    const std::string good =
        "# a sample with micropores\nsample_mass 0.5\nbet_area 250\nmicropore_volume 0.1\n"
        "seed 7\nleak 0.2\nstuck_valve 4 closed\ntransducer_fault po over\n";
    qvx::sim::SScenario s;
    std::string error;
    ASSERT_TRUE(qvx::sim::ParseScenario(good, s, error)) << error;
    Sweep(Bytes(good.begin(), good.end()), [&](const Bytes& damaged, bool, size_t at) {
        qvx::sim::SScenario out;
        std::string e;
        if (!qvx::sim::ParseScenario(std::string(damaged.begin(), damaged.end()), out, e)) {
            EXPECT_EQ(e.rfind("line ", 0), 0u) << "damage at " << at << ": " << e;
        }
    });
}

}  // namespace
