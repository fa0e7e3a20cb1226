// The shipped DFT model and the model list: an isotherm made from the shipped kernel and a chosen
// distribution is fitted back to that distribution; a model of another gas or temperature is
// refused by name; the list takes every model file of the models folder and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "desktop/calc/dft_calc.h"
#include "desktop/reporttypes/isotherm/dft_energy_kernel.h"
#include "desktop/reporttypes/isotherm/dft_model_list.h"
#include "desktop/reporttypes/isotherm/slit_kernel.h"

namespace {

using qvx::CDFTCalc;

std::filesystem::path Scratch(const std::string& name) {
    const auto dir = std::filesystem::path(testing::TempDir()) /
                     ("dftmodels-" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(ShippedDftModel, TheKelvinFillingPressureFollowsTheSlitWidth) {
    // By hand: the Kelvin length gamma Vm / RT = 8.85e-3 x 34.68e-6 / (8.3145 x 77.35) = 4.772 A;
    // a 20 A slit has a gap of 10 - 1.77 = 8.23 A: x = exp(-4.772 / 8.23) = 0.560.
    EXPECT_NEAR(qvx::SlitFillingPressure(20), 0.560, 0.001);
    // A full 20 A pore: 1/34.68 mol/cm3 x 10e-8 cm x 1e4 cm2/m2 x 22414 = 0.6463 cm3 STP/m2.
    EXPECT_NEAR(qvx::SlitQuantity(0.99, 20), 0.6463, 0.001);
    // Below filling the film is the BET monolayer region: at x = 0.1 (C 100) 1.0989 monolayers
    // of 0.2297 cm3/m2, in a pore wide enough not to fill yet.
    EXPECT_NEAR(qvx::SlitQuantity(0.1, 300), 0.2297 * 100 * 0.1 / (0.9 * 10.9), 0.002);
}

TEST(ShippedDftModel, AnIsothermMadeFromTheKernelIsFittedBackToItsDistribution) {
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    const auto folder = Scratch("fit");
    const auto path = folder / qvx::SlitKernelFileName();
    WriteFile(path, qvx::SlitKernelFile());
    // Areas (m2/g) in three width classes: micropores, small and wide mesopores.
    std::vector<double> area(k.widths.size(), 0.0);
    area[4] = 300;
    area[5] = 150;
    area[20] = 80;
    area[36] = 20;
    qvx::SDFTInput in;
    in.first.x = k.pressures;
    in.first.y.assign(k.pressures.size(), 0.0);
    for (size_t i = 0; i < k.pressures.size(); ++i)
        for (size_t j = 0; j < area.size(); ++j)
            in.first.y[i] += k.kernel(static_cast<unsigned>(i), static_cast<unsigned>(j)) * area[j];
    in.first.adsorptive = "N2";
    in.first.temperatureK = 77.35;
    in.firstModel = {path.string(), true, "", 0};
    CDFTCalc dft(in);
    ASSERT_EQ(dft.m_error, CDFTCalc::eNoError);
    ASSERT_EQ(dft.m_widths.size(), k.widths.size());
    // Tolerance: 0.1 % of the largest class on every class, 0.1 % on the total.
    for (size_t j = 0; j < area.size(); ++j)
        EXPECT_NEAR(dft.m_areaIncrements[j], area[j], 0.3) << "width " << k.widths[j];
    EXPECT_NEAR(dft.GetTotalArea(), 550, 0.55);
}

TEST(ShippedDftModel, AModelOfAnotherGasOrTemperatureIsRefusedByName) {
    const auto path = Scratch("refuse") / qvx::SlitKernelFileName();
    WriteFile(path, qvx::SlitKernelFile());
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    struct SCase {
        const char* gas;
        double temperature;
        int error;
    } cases[] = {{"Ar", 87.3, CDFTCalc::eGasMismatch},
                 {"N2", 87.3, CDFTCalc::eTemperatureMismatch},
                 {"n2", 77.0, CDFTCalc::eNoError}};
    for (const SCase& c : cases) {
        qvx::SDFTInput in;
        in.first = {k.pressures, std::vector<double>(k.pressures.size(), 1.0), 0, c.gas,
                    c.temperature};
        in.firstModel = {path.string(), true, "", 0};
        CDFTCalc dft(in);
        EXPECT_EQ(dft.m_error, c.error) << c.gas << " at " << c.temperature;
        if (dft.m_error != CDFTCalc::eNoError) {
            EXPECT_EQ(dft.GetTotalArea(), 0);
        }
    }
}

TEST(ShippedDftModel, AFitThatFindsNoDistributionFailsInsteadOfReportingZeros) {
    // An isotherm below zero everywhere (an over-corrected free space): the only non-negative
    // fit is no area at all, which is a failed fit and not a result.
    const auto path = Scratch("zeros") / qvx::SlitKernelFileName();
    WriteFile(path, qvx::SlitKernelFile());
    const qvx::SSlitKernel k = qvx::MakeSlitKernel();
    qvx::SDFTInput in;
    in.first = {k.pressures, std::vector<double>(k.pressures.size(), -2.0), 0, "N2", 77.35};
    in.firstModel = {path.string(), true, "", 0};
    CDFTCalc dft(in);
    EXPECT_EQ(dft.m_error, CDFTCalc::eFitFailed);
    EXPECT_TRUE(dft.m_widths.empty());
    EXPECT_TRUE(dft.m_areaIncrements.empty());
}

TEST(DftModelList, TheListTakesEveryModelFileOfTheFolderAndNothingElse) {
    struct SName {
        const char* name;
        int kind;
    } names[] = {{"a.df2", 1},  {"b.DF3", 2}, {"c.DF2X", 1},     {"d.DF4", 0},
                 {"e.DFF2", 0}, {"f.txt", 0}, {"noextension", 0}};
    for (const SName& n : names) EXPECT_EQ(CDFTModelList::KindOfFile(n.name), n.kind) << n.name;

    const auto folder = Scratch("list");
    const std::vector<uint8_t> bytes = qvx::SlitKernelFile();
    WriteFile(folder / "one.DF2", bytes);
    WriteFile(folder / "two.df3", bytes);
    WriteFile(folder / "other.DF4", bytes);
    WriteFile(folder / "broken.DF2", {2, 0, 0});
    CDFTModelList list;
    EXPECT_FALSE(list.Load(folder.string())) << "the broken file is reported";
    ASSERT_EQ(list.GetCount(), 2u) << "the broken file and the .DF4 are left out";
    const auto models = list.GetModels();
    EXPECT_EQ(models[0].kind, 1);
    EXPECT_EQ(models[1].kind, 2);
    EXPECT_EQ(models[0].header.gas, "N2");
    qvx::SDFTModelHeader wanted = qvx::MakeSlitKernel().header;
    wanted.identifier = "n2 77 k SLIT, kelvin-bet model";  // names compare without case
    EXPECT_EQ(list.IndexOf(wanted), 0);
    wanted.geometry = 1;
    EXPECT_EQ(list.IndexOf(wanted), -1) << "a cylinder model of the same name is another model";

    CDFTModelList none;
    EXPECT_FALSE(none.LoadFromProgramFolder((folder / "nowhere").string()));
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST(DftModelList, TheProgramFindsTheShippedModelBesideIt) {
    // The build writes the shipped models, the slit-pore and the surface-energy one, into the
    // models folder beside the programs.
    CDFTModelList list;
    const std::string programFolder =
        std::filesystem::canonical("/proc/self/exe").parent_path().string();
    ASSERT_TRUE(list.LoadFromProgramFolder(programFolder));
    qvx::SDFTModelHeader wanted = qvx::MakeSlitKernel().header;
    EXPECT_GE(list.IndexOf(wanted), 0);
    const qvx::SDFTModelHeader energy = qvx::MakeEnergyKernel().header;
    const int at = list.IndexOf(energy);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.GetModels()[static_cast<size_t>(at)].header.category, 1);
}

// Both shipped models are written by the same writer: each file holds exactly its model's bytes
// under its own name, in a folder made when it is missing; a folder that cannot be made (a
// file stands in its place) is reported, not passed over.
TEST(ShippedDftModel, BothModelFilesAreWrittenWholeOrReportedAsNotWritten) {
    struct SCase {
        bool (*write)(const std::string&);
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const SCase cases[] = {
        {qvx::WriteSlitKernelFile, qvx::SlitKernelFileName(), qvx::SlitKernelFile()},
        {qvx::WriteEnergyKernelFile, qvx::EnergyKernelFileName(), qvx::EnergyKernelFile()},
    };
    const auto root = Scratch("writer");
    WriteFile(root / "blocked", {1, 2, 3});
    for (const SCase& c : cases) {
        const auto folder = root / "made" / "models";
        ASSERT_TRUE(c.write(folder.string())) << c.name;
        std::ifstream in(folder / c.name, std::ios::binary);
        const std::vector<uint8_t> back{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(back, c.bytes) << c.name;
        EXPECT_FALSE(c.write((root / "blocked" / "models").string())) << c.name;
    }
}

}  // namespace
