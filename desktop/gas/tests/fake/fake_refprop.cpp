// A stand-in property library for the tests: the six entry points with the calling convention of
// the real one, answering from a simple model (Clausius-Clapeyron saturation curves, a virial gas)
// for two fluids, and counting the fluid set-ups.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
// State shared by the calls, as in a library that holds one fluid at a time: SETUPdll sets the
// name and the others answer for it.
std::string g_fluid;
int g_setups = 0;

struct Fluid {
    const char* stem;
    double molarMass, triple, critical, criticalKPa, a, b, virial;
};
// ln P(kPa) = a - b / T; Z = 1 + virial P(kPa) / T.
const Fluid kFluids[] = {
    {"NITROGEN", 28.0134, 63.151, 126.192, 3395.8, 9.27, 692.0, -0.012},
    {"ARGON", 39.948, 83.806, 150.687, 4863.0, 9.37, 778.0, -0.015},
};

// Null when the last set-up named an unknown fluid; callers then answer zeros or an error.
const Fluid* Current() {
    for (const auto& f : kFluids)
        if (g_fluid == f.stem) return &f;
    return nullptr;
}

// Fills the whole buffer with blanks and writes no terminator, because the caller passes the
// length of a fixed-size string.
void Error(int32_t* ierr, char* herr, long len) {
    *ierr = 101;
    std::memset(herr, ' ', static_cast<size_t>(len));
}
}  // namespace

extern "C" {

// Lets a test see whether a fluid was set up again or reused.
int FakeSetupCount() {
    return g_setups;
}

void SETMODdll(int32_t*, char*, char*, char*, int32_t* ierr, char*, long, long, long, long) {
    *ierr = 0;
}

void SETUPdll(int32_t*, char* files, char*, char*, int32_t* ierr, char*, long lfiles, long, long,
              long) {
    // The name is blank-padded, with its length passed separately. "/fluids/nitrogen.fld  " loses
    // the padding, the folder and the extension and becomes NITROGEN.
    std::string path(files, static_cast<size_t>(lfiles));
    path = path.substr(0, path.find_last_not_of(' ') + 1);
    const size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find('.'));
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    g_fluid = stem;
    // Counts failed set-ups too.
    ++g_setups;
    *ierr = Current() ? 0 : 101;
}

void INFOdll(int32_t*, double* wmm, double* ttrp, double* tnbp, double* tc, double* pc, double* dc,
             double* zc, double* acf, double* dip, double* rgas) {
    // There is no error argument here, so an unknown fluid shows as zeros.
    const Fluid* f = Current();
    *wmm = f ? f->molarMass : 0;
    *ttrp = f ? f->triple : 0;
    *tnbp = 0;
    *tc = f ? f->critical : 0;
    *pc = f ? f->criticalKPa : 0;
    *dc = *zc = *acf = *dip = 0;
    *rgas = 8.314462618;
}

void SATTdll(double* t, double*, int32_t*, double* p, double* dl, double* dv, double*, double*,
             int32_t* ierr, char* herr, long len) {
    const Fluid* f = Current();
    // Also keeps zero out of the division below.
    if (!f || *t <= 0) return Error(ierr, herr, len);
    *ierr = 0;
    *p = std::exp(f->a - f->b / *t);
    *dl = 28.9;  // mol/L
    *dv = *p / (8.31441 * *t);
}

void SATPdll(double* p, double*, int32_t*, double* t, double* dl, double* dv, double*, double*,
             int32_t* ierr, char* herr, long len) {
    const Fluid* f = Current();
    // The logarithm needs a positive pressure.
    if (!f || *p <= 0) return Error(ierr, herr, len);
    *ierr = 0;
    *t = f->b / (f->a - std::log(*p));
    *dl = 28.9;
    *dv = *p / (8.31441 * *t);
}

void TPRHOdll(double* t, double* p, double*, int32_t*, int32_t*, double* d, int32_t* ierr,
              char* herr, long len) {
    const Fluid* f = Current();
    if (!f || *t <= 0) return Error(ierr, herr, len);
    *ierr = 0;
    // For nitrogen at 100 kPa and 300 K this is 1 - 0.012 * 100 / 300 = 0.996.
    const double z = 1 + f->virial * *p / *t;
    *d = *p / (z * 8.31441 * *t);
}
}
