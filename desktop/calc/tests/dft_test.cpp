/*
 * Tests the pore size calculation against an artificial kernel, so that the right distribution is
 * known beforehand. MakeKernel builds the matrix, Isotherm multiplies it by chosen areas to get
 * the quantities, and WriteBytes with WriteModel turns the kernel into a model file. CDFTCalc then
 * reads that file by its path and has to find the chosen areas again. Other tests go straight to
 * CDFTModel and CDFTDualModel, where a model has to be read and then prepared with an isotherm
 * before two can be joined.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "desktop/calc/dft_calc.h"

using namespace qvx;

namespace {

// A synthetic slit kernel: pores of width w fill around the relative pressure exp(-40 / w), on top
// of a film that grows with pressure; quantities per unit area grow with the width.
struct Kernel {
    std::vector<double> pressures, widths;
    CNumMatrix<double> matrix;
};

// Both counts must be at least 2, because p - 1 and w - 1 are divisors. Pressures run evenly in
// the logarithm from 0.99e-6 to 0.99, widths geometrically from 4 to 100. Rows of the matrix are
// pressures and columns are widths.
Kernel MakeKernel(size_t p = 40, size_t w = 25) {
    Kernel k;
    for (size_t i = 0; i < p; ++i)
        k.pressures.push_back(std::pow(10.0, -6 + 6.0 * i / (p - 1)) * 0.99);
    for (size_t j = 0; j < w; ++j)
        k.widths.push_back(4 * std::pow(25.0, static_cast<double>(j) / (w - 1)));
    k.matrix.SetDim(static_cast<unsigned>(p), static_cast<unsigned>(w), false);
    for (size_t i = 0; i < p; ++i)
        for (size_t j = 0; j < w; ++j) {
            const double x = k.pressures[i], width = k.widths[j];
            // A smooth step in ln x, half full at ln x = -40 / width: width 4 fills near 4.5e-5
            // and width 100 near 0.67. These separate filling pressures let a fit tell the widths
            // apart.
            const double fill = 1 / (1 + std::exp(-(std::log(x) + 40 / width) / 0.35));
            const double film = 0.05 * std::pow(x, 0.3);
            k.matrix(static_cast<unsigned>(i), static_cast<unsigned>(j)) =
                1e-3 * (film + width * 0.02 * fill);
        }
    return k;
}

SDFTModelHeader Header(const std::string& gas = "N2", double t = 77.35) {
    SDFTModelHeader h;
    h.Set(0, 0, 0, t, gas, "synthetic slit");
    h.type = "test";
    h.description = "a kernel made by the test";
    return h;
}

std::string WriteModel(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Per process, so that two test runs at once do not share files.
    const std::string path = testing::TempDir() + "/calc-" + std::to_string(getpid()) + "-" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file can be read as soon as the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The forward problem: each quantity is the sum over the widths of kernel value times area. area
// may be shorter than the widths, the rest then counting as zero, but must not be longer.
std::vector<double> Isotherm(const Kernel& k, const std::vector<double>& area) {
    std::vector<double> y(k.pressures.size(), 0.0);
    for (size_t i = 0; i < y.size(); ++i)
        for (size_t j = 0; j < area.size(); ++j)
            y[i] += k.matrix(static_cast<unsigned>(i), static_cast<unsigned>(j)) * area[j];
    return y;
}

}  // namespace

TEST(DFTModel, ReadsBothHeaderFormsAlike) {
    const Kernel k = MakeKernel(5, 4);
    const auto v1 = CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix, 1);
    const auto v2 = CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix, 2);
    CDFTModel a, b;
    ASSERT_TRUE(a.ReadFromBytes(v1));
    ASSERT_TRUE(b.ReadFromBytes(v2));
    EXPECT_EQ(a.m_header.gas, "N2");
    EXPECT_EQ(b.m_header.gas, "N2");
    EXPECT_EQ(a.m_header.identifier, b.m_header.identifier);
    EXPECT_EQ(a.m_header.description, b.m_header.description);
    EXPECT_TRUE(a.m_header == b.m_header);
    EXPECT_TRUE(b.m_header.MatchesGas("n2"));
    // 79.0 is 1.65 K from the model's 77.35 and passes; 79.35 is a full 2 K away and does not.
    EXPECT_TRUE(b.m_header.MatchesTemperature(79.0));
    EXPECT_FALSE(b.m_header.MatchesTemperature(79.35));  // strictly within 2 K

    const SDFTModelHeader fromFile = CDFTModel::ReadHeader(WriteModel("header.DF2", v2));
    EXPECT_TRUE(fromFile.readOk);
    EXPECT_EQ(fromFile.identifier, "synthetic slit");
}

TEST(DFTModel, DamagedFilesAreRefused) {
    const Kernel k = MakeKernel(11, 4);
    auto good = CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix);
    CDFTModel ok;
    EXPECT_TRUE(ok.ReadFromBytes(good));

    Kernel shortKernel = MakeKernel(10, 4);  // 10 rows for 11 pressures
    // WriteBytes does not stop the mismatch, so the reader has to compare the row count with the
    // number of pressures.
    const auto mismatched =
        CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, shortKernel.matrix);
    CDFTModel m1;
    EXPECT_FALSE(m1.ReadFromBytes(mismatched));
    EXPECT_EQ(m1.m_status, CDFTModel::eUnreadable);

    // The cuts range from the first few bytes to a file that lacks only its last byte, so a partly
    // read matrix must not pass as valid either.
    for (size_t cut : {size_t{3}, size_t{20}, good.size() / 2, good.size() - 1}) {
        std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        CDFTModel m;
        EXPECT_FALSE(m.ReadFromBytes(truncated)) << cut;
        EXPECT_FALSE(m.IsValid()) << cut;
    }
    // Pressures but no widths, and a kernel that claims every row the format allows with no
    // columns: a model file of a few dozen bytes, refused without sizing anything.
    CByteWriter tiny;
    tiny.PutU8(1);
    for (int i = 0; i < 3; ++i) tiny.PutU16(0);
    tiny.PutF64(77.35);
    tiny.PutZeros(4 + 40 + 40 + 128);
    tiny.PutF64(1e-30);
    // From here the counts contradict each other: one pressure and its value, no widths, then a
    // huge row count with zero columns. The row count has to be checked before it is used as a
    // size.
    tiny.PutU32(1);
    tiny.PutF64(0.1);
    tiny.PutU32(0);
    tiny.PutU32(357913941);
    tiny.PutU32(0);
    CDFTModel noWidths;
    EXPECT_FALSE(noWidths.ReadFromBytes(tiny.Bytes()));
    EXPECT_EQ(noWidths.m_status, CDFTModel::eUnreadable);

    CDFTModel missing(testing::TempDir() + "/no-such-model.DF2");
    EXPECT_EQ(missing.m_status, CDFTModel::eUnreadable);
}

TEST(DFTCalc, RecoversTheDistributionThatMadeTheIsotherm) {
    const Kernel k = MakeKernel();
    const std::string path = WriteModel(
        "fit.DF2", CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix));
    std::vector<double> area(k.widths.size(), 0.0);
    area[3] = 120;
    area[4] = 60;
    area[12] = 35;
    area[20] = 10;
    SDFTInput in;
    in.first.x = k.pressures;
    // Sampled at the model's own pressures and without noise, so an exact solution exists. With 40
    // pressures for 25 widths the fit has more equations than unknowns.
    in.first.y = Isotherm(k, area);
    in.first.adsorptive = "n2";  // the gas check ignores case
    in.first.temperatureK = 77.3;
    in.firstModel.path = path;
    in.firstModel.given = true;
    CDFTCalc dft(in);
    ASSERT_EQ(dft.m_error, CDFTCalc::eNoError);
    ASSERT_EQ(dft.m_areaIncrements.size(), k.widths.size());
    for (size_t j = 0; j < area.size(); ++j) {
        // The tolerance is absolute, 1.2e-4, because most of the expected areas are zero and allow
        // no relative one.
        EXPECT_NEAR(dft.m_areaIncrements[j], area[j], 1e-6 * 120) << j;
        // A slit has two walls, so its volume is half the area times the width; 1e-4 converts m2
        // times angstrom to cm3. For index 3 the width is 5.98, which gives 120 / 2 * 5.98 * 1e-4
        // = 0.0359.
        EXPECT_NEAR(dft.m_volumeIncrements[j], dft.m_areaIncrements[j] / 2 * k.widths[j] * 1e-4,
                    1e-12);
    }
    EXPECT_NEAR(dft.GetTotalArea(), 225, 1e-4);
    EXPECT_LT(dft.GetFitRms(), 1e-9);
    EXPECT_EQ(dft.m_fitPressures.size(), k.pressures.size());  // lambda 0: no smoothing rows
    EXPECT_FALSE(dft.m_hasVolumeBelow);
}

TEST(DFTCalc, RegularisationSmoothsButStillFits) {
    const Kernel k = MakeKernel();
    const std::string path = WriteModel(
        "smooth.DF2", CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix));
    std::vector<double> area(k.widths.size(), 0.0);
    area[8] = 100;
    SDFTInput in;
    in.first = {k.pressures, Isotherm(k, area), 0, "N2", 77.35};
    in.firstModel = {path, true, "", 0};
    CDFTCalc sharp(in);
    // Only lambda changes between the two runs, so the drop in roughness comes from the smoothing
    // alone. The single spike can then no longer be matched exactly, which is why the residual
    // must be above 0 and the total area may move by 20.
    in.lambda = 1;
    CDFTCalc smooth(in);
    ASSERT_EQ(smooth.m_error, 0);
    EXPECT_LT(smooth.m_roughness, sharp.m_roughness);
    EXPECT_GT(smooth.GetFitRms(), 0);
    EXPECT_NEAR(smooth.GetTotalArea(), 100, 20);
}

TEST(DFTCalc, ErrorCodes) {
    const Kernel k = MakeKernel();
    const std::string path = WriteModel(
        "codes.DF2", CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix));
    struct Case {
        const char* what;
        std::string path;
        bool given;
        std::string gas;
        double temperature;
        double xScale;
        int error;
    };
    // The first case passes a readable path with given = false, so the flag decides and not the
    // path. The second has two faults at once and fixes their order: a model that cannot be read
    // is reported before its gas is compared.
    const Case cases[] = {
        {"no model given", path, false, "N2", 77.35, 1, CDFTCalc::eNoModel},
        {"unreadable file wins over a wrong gas", testing::TempDir() + "/missing.DF2", true, "Ar",
         87, 1, CDFTCalc::eNoModel},
        {"other gas", path, true, "Ar", 77.35, 1, CDFTCalc::eGasMismatch},
        {"2 K away is too far", path, true, "N2", 79.35, 1, CDFTCalc::eTemperatureMismatch},
        {"isotherm above every model pressure", path, true, "N2", 77.35, 1000,
         CDFTCalc::eModelDoesNotFit},
    };
    for (const auto& c : cases) {
        SDFTInput in;
        std::vector<double> x;
        // With a scale of 1000 the lowest pressure becomes about 2.001, above the model's highest
        // of 0.99, so no point overlaps. With a scale of 1 the pressures stay as they are.
        for (double p : k.pressures) x.push_back(p * c.xScale + (c.xScale > 1 ? 2 : 0));
        in.first = {x, std::vector<double>(x.size(), 1.0), 0, c.gas, c.temperature};
        in.firstModel = {c.path, c.given, "", 0};
        EXPECT_EQ(CDFTCalc(in).m_error, c.error) << c.what;
    }
}

TEST(DFTDualModel, JoinsCloseGridsAndRefusesDistantOnes) {
    const Kernel k = MakeKernel(12, 6);
    CDFTModel a, b;
    ASSERT_TRUE(
        a.ReadFromBytes(CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix)));
    ASSERT_TRUE(b.ReadFromBytes(
        CDFTModel::WriteBytes(Header("Ar", 87.3), 1e-30, k.pressures, k.widths, k.matrix)));
    const std::vector<double> y(k.pressures.size(), 1.0);
    // Both models need their own Prepare before the join, which stacks their rows: 12 from the
    // first, then 12 from the second, with m_rowsFromFirst marking the border.
    ASSERT_EQ(a.Prepare(k.pressures, y), CDFTModel::eReady);
    ASSERT_EQ(b.Prepare(k.pressures, y), CDFTModel::eReady);
    CDFTDualModel joined(&a, &b);
    EXPECT_EQ(joined.m_status, CDFTDualModel::eReady);
    EXPECT_EQ(joined.m_rowsFromFirst, k.pressures.size());
    EXPECT_EQ(joined.m_kernel.GetRows(), 2 * k.pressures.size());

    // One differing width is enough to refuse the join: this one moves from about 27.6 to 28.3
    // while the other five still agree.
    b.m_widths[3] += 0.7;
    CDFTDualModel apart(&a, &b);
    EXPECT_EQ(apart.m_status, CDFTDualModel::eGridsDisagree);
    EXPECT_EQ(CDFTDualModel(&a, nullptr).m_status, CDFTDualModel::eMissingModel);
}

TEST(DFTModel, WidthsBeyondLastPlusTwoAreNotUsed) {
    Kernel k = MakeKernel(10, 12);
    // A threshold that the wider pores do not reach at the highest pressure ends the used range.
    for (unsigned i = 0; i < 10; ++i)
        for (unsigned j = 6; j < 12; ++j) k.matrix(i, j) = 0;
    CDFTModel m;
    ASSERT_TRUE(
        m.ReadFromBytes(CDFTModel::WriteBytes(Header(), 1e-12, k.pressures, k.widths, k.matrix)));
    ASSERT_EQ(m.Prepare(k.pressures, std::vector<double>(10, 1.0)), CDFTModel::eReady);
    EXPECT_EQ(m.m_lastWidth, 5);
    // Column 5 is the last one above the threshold at the highest pressure, so columns 0 to 7 are
    // used. The final column, 11, is marked as used too, although its values are zero.
    const std::vector<uint8_t> expected{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(m.m_widthUsed, expected);
}

TEST(DFTCalc, DualModelFitsBothIsothermsAndChecksTheSecondGas) {
    const Kernel k = MakeKernel(30, 20);
    const std::string first = WriteModel(
        "dual-n2.DF2",
        CDFTModel::WriteBytes(Header("N2", 77.35), 1e-30, k.pressures, k.widths, k.matrix));
    const std::string second = WriteModel(
        "dual-ar.DF2",
        CDFTModel::WriteBytes(Header("Ar", 87.3), 1e-30, k.pressures, k.widths, k.matrix));
    std::vector<double> area(k.widths.size(), 0.0);
    area[5] = 50;
    area[12] = 20;
    // Both models hold the same kernel and both isotherms the same quantities, so one distribution
    // satisfies all 60 rows and the total area is 50 + 20 = 70.
    const std::vector<double> y = Isotherm(k, area);
    SDFTInput in;
    in.dual = true;
    in.first = {k.pressures, y, 0, "N2", 77.35};
    in.second = {k.pressures, y, 0, "Ar", 87.3};
    in.firstModel = {first, true, "", 0};
    in.secondModel = {second, true, "", 0};
    CDFTCalc dual(in);
    ASSERT_EQ(dual.m_error, CDFTCalc::eNoError);
    EXPECT_EQ(dual.m_fitRowsFromFirst, k.pressures.size());
    EXPECT_EQ(dual.m_fitPressures.size(), 2 * k.pressures.size());
    EXPECT_EQ(dual.m_x.size(), 2 * k.pressures.size());
    EXPECT_NEAR(dual.GetTotalArea(), 70, 1e-4);

    in.second.adsorptive = "Kr";
    EXPECT_EQ(CDFTCalc(in).m_error, CDFTCalc::eSecondGasMismatch);
    // The gas is put back first so that the temperature, now 9.95 K from the second model's 87.3,
    // is the only mismatch left.
    in.second.adsorptive = "Ar";
    in.second.temperatureK = 77.35;
    EXPECT_EQ(CDFTCalc(in).m_error, CDFTCalc::eSecondTemperatureMismatch);
}

TEST(DFTCalc, LogarithmicSmoothingGivesAFiniteSmoothFit) {
    const Kernel k = MakeKernel();
    const std::string path = WriteModel(
        "log.DF2", CDFTModel::WriteBytes(Header(), 1e-30, k.pressures, k.widths, k.matrix));
    std::vector<double> area(k.widths.size(), 0.0);
    area[10] = 80;
    SDFTInput in;
    in.first = {k.pressures, Isotherm(k, area), 0, "N2", 77.35};
    in.firstModel = {path, true, "", 0};
    in.lambda = 0.5;
    in.logSmoothing = true;
    CDFTCalc calc(in);
    ASSERT_EQ(calc.m_error, CDFTCalc::eNoError);
    EXPECT_TRUE(std::isfinite(calc.m_roughness));
    EXPECT_NEAR(calc.GetTotalArea(), 80, 16);
    // Widths without area would give the logarithm of zero, so this checks that the log density
    // stays finite for them as well.
    for (double v : calc.GetLogDensity()) EXPECT_TRUE(std::isfinite(v));
    // The relative deviation has to stay within 9.9999 in size, even at low pressures where the
    // measured quantity it refers to is small.
    for (size_t i = 0; i < calc.m_fitMeasured.size(); ++i)
        EXPECT_LE(std::fabs(calc.GetRelativeDeviation(i)), 9.9999);
}
