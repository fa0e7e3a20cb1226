// The adsorbate table and the fixed pore sizes of the pore-size options: look-ups by name, the
// free-entry rule, both stored forms of an entry, and the fixed pores' option rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "desktop/core/base_units.h"
#include "desktop/records/meta.h"
#include "desktop/report/table_builder.h"
#include "desktop/reporttypes/shared/ads_parameters.h"
#include "desktop/reporttypes/shared/fixed_pore_table.h"

namespace {

// Writes a record to a fresh stream and takes the bytes. The tests use them to check sizes, to
// feed a second record, and as a snapshot that shows whether a call changed anything.
std::vector<uint8_t> RecordBytes(const CDataContainer& record) {
    COutStream out;
    record.Write(out);
    return out.Take();
}

// Entries fill from index 0 in the order they are set, so Ar lands at 1. A missing name gives two
// different signs: IndexOf returns 9, beyond the last valid index 7, and FindByName returns the
// shared empty entry. That one is compared by address, since a free entry of the table would be
// equal to it by value.
TEST(AdsParameters, LookUpIgnoresCase) {
    AdsParameters p;
    p.SetEntry(CStr(u"N2"), 9.53, 0);
    p.SetEntry(CStr(u"Ar"), 10.44, 0);
    EXPECT_EQ(p.FindByName(CStr(u"n2")).m_value0, 9.53);
    EXPECT_EQ(p.IndexOf(CStr(u"AR")), 1u);
    EXPECT_EQ(p.IndexOf(CStr(u"CO2")), 9u);
    EXPECT_EQ(&p.FindByName(CStr(u"CO2")), &AdsData::Empty());
}

TEST(AdsParameters, SetEntryPrefersTheNamedEntryOverAnEarlierFreeOne) {
    AdsParameters p;
    // All eight places get a name first, G0 to G7, so clearing place 2 leaves exactly one free
    // entry, and it lies ahead of the named one at 5.
    for (int i = 0; i < 8; ++i)
        p.At(static_cast<size_t>(i)) = AdsData(CStr::FromUtf8("G" + std::to_string(i)), i, 0);
    p.At(2) = AdsData();  // free
    p.At(5).m_name = CStr(u"Kr");
    // The match on Kr ignores case, yet the stored name takes the new spelling kr. A search that
    // stopped at the first usable place would write to 2 and leave two entries for one gas.
    const AdsData& set = p.SetEntry(CStr(u"kr"), 1.5, 2.5);
    EXPECT_EQ(&set, &p.At(5));
    EXPECT_EQ(p.At(5).m_value1, 2.5);
    EXPECT_EQ(p.At(5).m_name, CStr(u"kr"));
    EXPECT_EQ(p.At(2), AdsData());
    // A new name takes the free entry.
    EXPECT_EQ(&p.SetEntry(CStr(u"Xe"), 3, 0), &p.At(2));
    // Now full of other names: nothing changes, the empty entry comes back.
    const auto before = RecordBytes(p);
    // The returned address tells a full table from a successful set.
    EXPECT_EQ(&p.SetEntry(CStr(u"He"), 4, 0), &AdsData::Empty());
    EXPECT_EQ(RecordBytes(p), before);
}

// Being free depends on the values as well as the name: entry 0 has no name but holds 7.0, so N2
// goes to entry 1 and the 7.0 is not overwritten.
TEST(AdsParameters, ABlankNameWithAValueIsNotFree) {
    AdsParameters p;
    p.At(0) = AdsData(CStr(), 7.0, 0);
    EXPECT_EQ(&p.SetEntry(CStr(u"N2"), 9.53, 0), &p.At(1));
    EXPECT_EQ(p.At(0).m_value0, 7.0);
}

// An odd index picks value 1 and an even one value 0: 3 is binary 11, 4 is binary 100. The table's
// version returns a reference, so writing 9 through it changes the entry.
TEST(AdsParameters, ValueRefByTheLowestBit) {
    AdsData e(CStr(u"N2"), 1, 2);
    EXPECT_EQ(e.GetValueRef(0), 1);
    EXPECT_EQ(e.GetValueRef(3), 2);
    AdsParameters::GetValueRef(e, 4) = 9;
    EXPECT_EQ(e.m_value0, 9);
}

TEST(AdsParameters, RoundTripAndSize) {
    AdsParameters p;
    p.SetEntry(CStr(u"N2"), 0.33, 0);
    p.SetEntry(CStr(u"CO2"), 0.461, 1.5);
    const auto bytes = RecordBytes(p);
    // The reported size has to keep in step with what Write puts out. The sum below is 1 + 30 + 32
    // + 144 = 207.
    EXPECT_EQ(bytes.size(), p.GetDataSize());
    // Version byte, two named entries (a text of n characters takes 2n + 9 bytes), six empty
    // ones (tag, empty text of 7, two values).
    EXPECT_EQ(bytes.size(), 1u + (1 + 13 + 16) + (1 + 15 + 16) + 6u * (1 + 7 + 16));
    AdsParameters q;
    CInStream in(bytes);
    ASSERT_NE(q.Read(in), 0);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(q.At(i), p.At(i)) << i;
}

TEST(AdsParameters, LegacyEntryTakesItsNameFromEightBytes) {
    COutStream out;
    // This 1 is the version byte of the whole table. The old entry has no tag of its own: its name
    // begins where a current entry has its tag.
    out.PutU8(1);
    // The name ends at the first zero byte; the z bytes after it must not reach m_name.
    const char name[8] = {'A', 'r', 0, 'z', 'z', 'z', 'z', 'z'};
    out.PutBytes(name, 8);
    out.PutF64(10.44);
    out.PutF64(0.5);
    // The other seven entries are in the current form, so one record mixes both. Nothing may
    // remain at the end, which shows that the old entry took exactly its 8 + 16 = 24 bytes.
    for (int i = 0; i < 7; ++i) AdsData().WriteData(out);
    AdsParameters p;
    CInStream in(out.Bytes());
    ASSERT_NE(p.Read(in), 0);
    EXPECT_EQ(p.At(0).m_name, CStr(u"Ar"));
    EXPECT_EQ(p.At(0).m_value0, 10.44);
    EXPECT_EQ(p.At(0).m_value1, 0.5);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(AdsParameters, BadVersionsAndShortRecordsLeaveEightEmptyEntries) {
    AdsParameters good;
    good.SetEntry(CStr(u"N2"), 9.53, 0);
    const auto bytes = RecordBytes(good);
    for (auto damaged : {std::vector<uint8_t>{0}, std::vector<uint8_t>{2},
                         std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)}) {
        // The one-byte cases hold just a wrong version; the rest of the good record is added so
        // that nothing else is wrong with them. The cut record is used as it is.
        if (damaged.size() == 1) damaged.insert(damaged.end(), bytes.begin() + 1, bytes.end());
        AdsParameters p;
        // Kr is there beforehand, and in the cut record N2 is complete before the data runs out.
        // Neither may survive a failed read.
        p.SetEntry(CStr(u"Kr"), 1, 1);
        CInStream in(damaged);
        EXPECT_EQ(p.Read(in), 0);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(p.At(i), AdsData());
    }
}

TEST(FixedPoreTable, DefaultsRoundTripAndAnEmptyTable) {
    CFixedPoreTable t;
    // The prototype row is changed before SetDefaults, so the later check for 3 shows that
    // SetDefaults replaces the rows but leaves the prototype alone.
    t.GetDefault().m_size = 3;
    t.SetDefaults();
    ASSERT_EQ(t.GetCount(), 2u);
    EXPECT_EQ(t[0].m_size, 10.0);
    EXPECT_EQ(t[1].m_size, 5.0);
    EXPECT_EQ(t.GetDefault().m_size, 3.0);
    EXPECT_EQ(t[7].m_size, 3.0);  // out of range reaches the prototype row
    t.Append(CFixedPoreData(25));
    const auto bytes = RecordBytes(t);
    // The table itself takes 13 bytes and each row 8, here 37 in all.
    EXPECT_EQ(bytes.size(), 13u + 3 * 8);
    EXPECT_EQ(bytes.size(), t.GetDataSize());
    CFixedPoreTable r;
    CInStream in(bytes);
    ASSERT_NE(r.Read(in), 0);
    ASSERT_EQ(r.GetCount(), 3u);
    EXPECT_EQ(r[2].m_size, 25.0);

    CFixedPoreTable empty;
    EXPECT_EQ(RecordBytes(empty).size(), 13u);
    // Cut in the rows: the read fails and the table takes its two default sizes.
    const std::vector<uint8_t> shortBytes(bytes.begin(), bytes.end() - 4);
    CInStream cut(shortBytes);
    // r still holds three rows from the good read, so a count of 2 shows that the failed read
    // replaced them.
    EXPECT_EQ(r.Read(cut), 0);
    ASSERT_EQ(r.GetCount(), 2u);
    EXPECT_EQ(r[0].m_size, 10.0);
}

TEST(FixedPoreTable, OptionRowsInTheChosenUnits) {
    CFixedPoreTable t;
    t.SetDefaults();
    CReportModel model;
    COptionTableBuilder table(nullptr, CStr(u"Options"), 75, 775, model);
    t.AddOptionRows(table);
    const auto& labels = table.GetLabelColumn()->GetTexts();
    const auto& values = table.GetValueColumn()->GetTexts();
    ASSERT_EQ(labels.size(), 5u);
    EXPECT_EQ(labels[0], CStr::CStrFromResource(kTxtFixedPoresHeading));
    EXPECT_EQ(labels[2], CStr(u"0"));
    EXPECT_EQ(labels[3], CStr(u"1"));
    // The default units show the diameter in nanometres: 10 A = 1.00 nm, 5 A = 0.50 nm.
    EXPECT_EQ(values[2].ToUtf8(), "1.00 nm");
    EXPECT_EQ(values[3].ToUtf8(), "0.50 nm");
    EXPECT_NE(values[1].ToUtf8().find("(nm)"), std::string::npos);
}

TEST(AdsParameters, TheWalkListsAllEightEntriesEachWithItsNameAndBothValues) {
    RegisterAdsParametersDescriptions();
    AdsParameters p;
    p.SetEntry(CStr(u"N2"), 9.53, 0);
    p.SetEntry(CStr(u"Ar"), 10.5, 0.25);
    const NMeta::STypeValue root = NMeta::Describe<AdsParameters>(&p);
    // m_first holds a node's own members and m_second the nodes of its base classes.
    ASSERT_EQ(root.m_first.size(), 1u);
    EXPECT_TRUE(root.m_second.empty());
    const NMeta::STypeValue& array = *root.m_first[0];
    EXPECT_EQ(array.m_name, CStr::CStrFromResource(kTxtAdsEntries));
    ASSERT_EQ(array.m_first.size(), AdsParameters::kEntryCount) << "every slot, free ones too";

    // Name (value text, shown text), then value 0 and the unlabelled value 1 (value texts).
    struct SAdsEntryCase {
        const char16_t* name;
        const char16_t* shownName;
        const char* value0;
        const char* value1;
    };
    const SAdsEntryCase cases[] = {
        {u"N2", u"\"N2\"", "9.53", "0"},
        {u"Ar", u"\"Ar\"", "10.5", "0.25"},
        {u"", u"\"\"", "0", "0"},
    };
    for (size_t i = 0; i < AdsParameters::kEntryCount; ++i) {
        // Entries 0 and 1 have a case each; 2 to 7 are free and share the last one.
        const SAdsEntryCase& c = cases[std::min<size_t>(i, 2)];
        const NMeta::STypeValue& entry = *array.m_first[i];
        EXPECT_EQ(entry.m_name.ToUtf8(), std::to_string(i + 1)) << "entries are numbered from 1";
        ASSERT_EQ(entry.m_first.size(), 3u) << "entry " << i + 1;
        EXPECT_EQ(entry.m_first[0]->m_name, CStr::CStrFromResource(kTxtAdsName));
        EXPECT_EQ(entry.m_first[0]->m_value, CStr(c.name)) << "entry " << i + 1;
        EXPECT_EQ(entry.m_first[0]->m_display, CStr(c.shownName)) << "entry " << i + 1;
        EXPECT_EQ(entry.m_first[1]->m_name, CStr::CStrFromResource(kTxtAdsValue));
        EXPECT_EQ(entry.m_first[1]->m_value.ToUtf8(), c.value0) << "entry " << i + 1;
        EXPECT_TRUE(entry.m_first[2]->m_name.IsEmpty()) << "value 1 has no label";
        EXPECT_EQ(entry.m_first[2]->m_value.ToUtf8(), c.value1) << "entry " << i + 1;
    }
    if (HasFailure()) return;
    EXPECT_EQ(array.m_first[1]->m_first[2]->m_display.ToUtf8(), "0.25");
}

}  // namespace
