/*
 * Checks and changes the two access codes, which exist here as a salt and a SHA-256 hash. A check
 * takes the salt and hash from the settings file or, failing that, from the built-in table, hashes
 * the salt bytes followed by the entry, and compares the hex texts. A change draws a new salt,
 * hashes in the same order, and replaces the settings file through a temporary file while keeping
 * the other code's line. Checking and changing must agree on that order and on lower-case hex, or
 * a newly set code would not match.
 */
#include "controller/access_codes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/board/paths.h"
#include "platform/board/unique_fd.h"

namespace {
const char kFile[] = "/var/opt/lib/qvx_access_codes";

// Salt and hash are hex text, as in the settings file, so Stored can return either source through
// the same two strings.
struct SStored {
    const char* name;
    const char* salt;
    const char* hash;
};
// The factory codes, as salted hashes.
const SStored kFactory[] = {
    {"service", "b0dccee4b3aff7688afb0e7db3df0fb7",
     "d87c76ed726e795427f521610e733a386080f3b6d4fcb4a08df76199c26ed4c7"},
    {"quality", "7a80dcf87cc8190b3d0cd552ca46c94d",
     "a67e78d40a4166d796a1421db4d343ebfa3627b9cab66550c9d524209ae4036e"},
};

// The result is also the first word of a line in the settings file. Changing a name here would
// leave a code already stored under the old name unused, and the factory value would apply again.
const char* Name(EAccessCode which) {
    return which == EAccessCode::eService ? "service" : "quality";
}

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Takes two lower-case digits per byte, so "0a" becomes one byte of value 10. An odd length, more
// than 128 digits or another character (capitals included) gives false, and `out` may then hold
// the bytes decoded so far.
bool FromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0 || hex.size() > 128) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = hex[i + static_cast<size_t>(k)];
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else {
                return false;
            }
        }
        out += static_cast<char>(v);
    }
    return true;
}

std::string ToHex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// The stored salt and hash of `which`: the settings file's line, else the factory value.
void Stored(EAccessCode which, std::string& salt, std::string& hash) {
    // The index relies on the order of kFactory: service first, quality second.
    const SStored& f = kFactory[which == EAccessCode::eService ? 0 : 1];
    salt = f.salt;
    hash = f.hash;
    std::ifstream in(qvx::board::BoardPath(kFile));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string name, s, h;
        // A line with fewer than three words, another name or a hash that is not 64 characters
        // long is passed over, so the factory value stands. When a name occurs twice, the later
        // line wins.
        if (ss >> name >> s >> h && name == Name(which) && h.size() == 64) {
            salt = s;
            hash = h;
        }
    }
}
}  // namespace

std::array<uint8_t, 32> Sha256(const std::string& data) {
    static const uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<uint8_t> m(data.begin(), data.end());
    uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // Padding fills the last block to 56 bytes and leaves eight for the bit count. Three bytes of
    // data get 0x80, 52 zeros and the count, 64 in all; 56 bytes of data no longer fit and run to
    // two blocks.
    m.push_back(0x80);
    while (m.size() % 64 != 56) m.push_back(0);
    for (int i = 7; i >= 0; --i) m.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &m[off + static_cast<size_t>(4 * i)];
            w[i] = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t t1 =
                hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    std::array<uint8_t, 32> out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
    return out;
}

bool CAccessCodes::Matches(EAccessCode which, const std::string& entered) {
    std::string saltHex, hashHex, salt;
    Stored(which, saltHex, hashHex);
    // A salt that is not valid hex refuses the entry before anything is hashed.
    if (!FromHex(saltHex, salt)) return false;
    std::array<uint8_t, 32> got = Sha256(salt + entered);
    std::string gotHex = ToHex(got.data(), got.size());
    // Compared without an early exit, so the time taken says nothing about the code.
    unsigned diff = gotHex.size() ^ hashHex.size();
    for (size_t i = 0; i < gotHex.size() && i < hashHex.size(); ++i)
        diff |= static_cast<unsigned>(gotHex[i] ^ hashHex[i]);
    return diff == 0;
}

bool CAccessCodes::Set(EAccessCode which, const std::string& code) {
    uint8_t salt[16];
    {
        qvx::board::CUniqueFd fd(::open("/dev/urandom", O_RDONLY | O_CLOEXEC));
        // A short read counts as a failure, so no code is stored with a partly filled salt.
        if (fd.get() < 0 ||
            ::read(fd.get(), salt, sizeof salt) != static_cast<ssize_t>(sizeof salt))
            return false;
    }
    std::string saltBytes(reinterpret_cast<const char*>(salt), sizeof salt);
    std::array<uint8_t, 32> h = Sha256(saltBytes + code);
    // Keep the other code's line.
    std::string keep;
    {
        std::ifstream in(qvx::board::BoardPath(kFile));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ss(line);
            std::string name;
            // Lines of the code being set are dropped here and one new line is written after the
            // kept ones, so repeated changes do not make the file grow. Blank lines are dropped
            // too.
            if (ss >> name && name != Name(which)) keep += line + "\n";
        }
    }
    qvx::board::MakeParentDirs(kFile);
    const std::string path = qvx::board::BoardPath(kFile);
    // The temporary file lies in the same directory, so the rename replaces the settings in one
    // step and a reader finds either the old file or the new one.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << keep << Name(which) << " " << ToHex(salt, sizeof salt) << " "
            << ToHex(h.data(), h.size()) << "\n";
        // A failed write ends here, before the rename, and the settings file keeps its former
        // content. The block also closes the temporary file before it is renamed.
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}
