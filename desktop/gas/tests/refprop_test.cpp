#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "desktop/gas/nist_refprop.h"

using namespace qvx;
namespace fs = std::filesystem;

namespace {

// Installs the stand-in library and two fluid files into a folder of the test's own.
std::string InstallFakeLibrary() {
    // The process id keeps test processes that run side by side out of each other's folder.
    const fs::path dir =
        fs::path(testing::TempDir()) / ("refprop-install-" + std::to_string(getpid()));
    fs::create_directories(dir / "fluids");
    const fs::path lib = dir / "librefprop.so";
    // Without overwrite_existing the copy throws when the library file is already there.
    fs::copy_file(QVX_FAKE_REFPROP, lib, fs::copy_options::overwrite_existing);
    // The unnamed stream closes at the end of its statement, so the file is complete before
    // anything reads it.
    std::ofstream(dir / "fluids" / "NITROGEN.FLD")
        << "nitrogen\nN2                 !chemical formula\nmore\n";
    std::ofstream(dir / "fluids" / "argon.fld") << "argon\nAr  !chemical formula\n";
    std::ofstream(dir / "fluids" / "notes.txt") << "N2O !chemical formula\n";
    return lib.string();
}

}  // namespace

TEST(RefProp, NotInstalledWithoutTheLibrary) {
    CNISTRefProp::SetLibraryPath(testing::TempDir() + "/nowhere/librefprop.so");
    EXPECT_FALSE(IsRefPropInstalled());
    CNISTRefProp none("");
    EXPECT_FALSE(none.IsLoaded());
    CNISTRefPropCompressibility gas(none, "N2");
    double p = 0;
    EXPECT_FALSE(gas.GetSaturationPressure(p, 77, false));
    // -1 stands for "no factor".
    EXPECT_EQ(gas.GetCompressibility(760, 77), -1);
}

TEST(RefProp, SourcesAskTheLibraryAndSwitchFluids) {
    const std::string path = InstallFakeLibrary();
    CNISTRefProp::SetLibraryPath(path);
    EXPECT_TRUE(IsRefPropInstalled());
    CNISTRefProp library(path);
    ASSERT_TRUE(library.IsLoaded());
    EXPECT_EQ(library.FindFluid("n2"), "NITROGEN");
    EXPECT_EQ(library.FindFluid("nitrogen"), "NITROGEN");
    // The formula matches in either case, while the returned name keeps the case of the file.
    EXPECT_EQ(library.FindFluid("AR"), "argon");
    EXPECT_EQ(library.FindFluid("N2O"), "");  // not a fluid file

    CNISTRefPropCompressibility n2(library, "N2");
    CNISTRefPropCompressibility ar(library, "Ar");
    EXPECT_EQ(n2.GetNumberOfAtoms(), 1);
    EXPECT_NEAR(n2.GetMolarMass(), 28.0134, 1e-12);
    EXPECT_NEAR(n2.GetCriticalPressure(), 3395.8 / 0.1333224, 1e-6);
    const int before = library.GetSetupCount();
    double pN2 = 0, pAr = 0;
    ASSERT_TRUE(n2.GetSaturationPressure(pN2, 77.35, false));
    ASSERT_TRUE(ar.GetSaturationPressure(pAr, 87.3, false));
    ASSERT_TRUE(n2.GetSaturationPressure(pN2, 77.35, false));
    // The calls alternate N2, Ar, N2, so even the first needs a setup.
    EXPECT_EQ(library.GetSetupCount(), before + 3);  // every switch sets the fluid up again
    EXPECT_NEAR(pN2, std::exp(9.27 - 692.0 / 77.35) / 0.1333224, 1e-6);
    EXPECT_NEAR(pAr, std::exp(9.37 - 778.0 / 87.3) / 0.1333224, 1e-6);
    double t = 0;
    ASSERT_TRUE(n2.GetSaturationTemperature(t, pN2, false));
    EXPECT_NEAR(t, 77.35, 1e-9);
    EXPECT_FALSE(n2.GetSaturationPressure(pN2, 130, false));  // above the critical temperature
    const double pKPa = 760 * 0.1333224;
    // 760 mmHg is 101.325 kPa, so the expected factor is about 0.99595.
    EXPECT_NEAR(n2.GetCompressibility(760, 300), 1 - 0.012 * pKPa / 300, 1e-9);
    EXPECT_NEAR(n2.GetLiquidMolarVolume(77.35), 1000 / 28.9, 1e-9);
    EXPECT_EQ(n2.GetCompressibility(760, 0), -1);

    CNISTRefPropCompressibility unknown(library, "Xe");
    EXPECT_EQ(unknown.GetFluidName(), "");
    EXPECT_EQ(unknown.GetCompressibility(760, 300), -1);
}
