// This installation's key (see InstallationKey.h) and the hash functions that sign with it.
#include "util/InstallationKey.h"

#include "util/FilePlatform.h"
#include "util/FileLayerWrites.h"
#include "util/FileLayerDisk.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace FileSystem {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same block through the processor's own hash instructions, where it has them: a commit
// signs every line of its journal, four blocks a line, and these take a tenth of the time.
__attribute__((target("sha,sse4.1,ssse3"))) void BlockWithShaInstructions(std::uint32_t state[8],
                                                                          const unsigned char* block) {
    const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    // w[g % 4]: the words of rounds 4g to 4g + 3, made ready for later groups as the rounds go.
    __m128i w[4];
    for (int g = 0; g < 4; ++g)
        w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), order);
    for (int g = 0; g < 16; ++g) {
        __m128i words = _mm_add_epi32(w[g & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
        cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
        if (g >= 3 && g <= 14)
            w[(g + 1) & 3] = _mm_sha256msg2_epu32(
                _mm_add_epi32(w[(g + 1) & 3], _mm_alignr_epi8(w[g & 3], w[(g - 1) & 3], 4)), w[g & 3]);
        words = _mm_shuffle_epi32(words, 0x0E);
        abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
        if (g >= 1 && g <= 12)
            w[(g - 1) & 3] = _mm_sha256msg1_epu32(w[(g - 1) & 3], w[g & 3]);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

bool HasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1) || !(c & bit_SSSE3))
        return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
}
#endif

void PlainBlock(std::uint32_t state[8], const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t v[8];  // a to h
    std::memcpy(v, state, sizeof v);
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t e = v[4], a = v[0];
        const std::uint32_t t1 = v[7] + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & v[5]) ^ (~e & v[6])) + kRound[i] + w[i];
        const std::uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

void Block(std::uint32_t state[8], const unsigned char* block) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool instructions = HasShaInstructions();
    if (instructions)
        return BlockWithShaInstructions(state, block);
#endif
    PlainBlock(state, block);
}

const char kKeyName[] = "Installation key.txt";
constexpr std::size_t kKeyBytes = 32;

constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// SHA-256 of the bytes that took the hash from its initial state to state (prefix of them, a
// whole number of blocks) followed by bytes.
void Sha256From(const std::uint32_t from[8], std::uint64_t prefix, const void* bytes, std::size_t size,
                unsigned char digest[32]) {
    std::uint32_t state[8];
    std::memcpy(state, from, sizeof state);
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    std::size_t left = size;
    for (; left >= 64; left -= 64, at += 64)
        Block(state, at);
    unsigned char tail[128] = {};
    if (left > 0)
        std::memcpy(tail, at, left);
    tail[left] = 0x80;
    const std::size_t tailSize = left < 56 ? 64 : 128;
    const std::uint64_t bits = (prefix + static_cast<std::uint64_t>(size)) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Block(state, tail);
    if (tailSize == 128)
        Block(state, tail + 64);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<unsigned char>(state[i] >> (24 - 8 * j));
}

using HmacStates = InstallationSigner::Pads;

HmacStates PadStates(const std::string& keyIn) {
    unsigned char key[64] = {};
    if (keyIn.size() > 64)
        Sha256From(kInitial, 0, keyIn.data(), keyIn.size(), key);
    else if (!keyIn.empty())
        std::memcpy(key, keyIn.data(), keyIn.size());
    unsigned char inner[64], outer[64];
    for (int i = 0; i < 64; ++i) {
        inner[i] = static_cast<unsigned char>(key[i] ^ 0x36);
        outer[i] = static_cast<unsigned char>(key[i] ^ 0x5c);
    }
    HmacStates states;
    std::memcpy(states.inner, kInitial, sizeof kInitial);
    std::memcpy(states.outer, kInitial, sizeof kInitial);
    Block(states.inner, inner);
    Block(states.outer, outer);
    return states;
}

void Hmac(const HmacStates& states, const void* text, std::size_t size, unsigned char mac[32]) {
    unsigned char digest[32];
    Sha256From(states.inner, 64, text, size, digest);
    Sha256From(states.outer, 64, digest, sizeof digest, mac);
}

std::mutex g_keyLock;
CString g_keyFolder;      // set by a test; empty: the default
CString g_defaultFolder;  // the default, found once (the user's folder does not move while we run)
bool g_keyRead = false;   // the key read or made, its pad states below; false: not yet
HmacStates g_keyStates;
CString g_keyFrom;        // the folder it was read from

// Appends bytes to text as hexadecimal digits, two a byte.
void AppendHex(std::string& text, const unsigned char* bytes, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
}

// The key's text: 64 hexadecimal digits, nothing else (a line end allowed).
bool ReadKey(const CString& path, std::string& key) {
    std::FILE* file = OpenFileItself(path);
    if (!file)
        return false;
    char buffer[2 * kKeyBytes + 3];
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    std::string text(buffer, got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.size() != 2 * kKeyBytes || text.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    key = text;
    return true;
}

std::string NewKeyText() {
    unsigned char bytes[kKeyBytes];
    for (std::size_t i = 0; i < kKeyBytes; i += 4) {
        const std::uint32_t value = SystemRandom();
        for (std::size_t j = 0; j < 4; ++j)
            bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
    std::string text;
    AppendHex(text, bytes, kKeyBytes);
    return text;
}

// The key of folder: read, or (make) made once, through a temporary that takes the name only if no
// other process made it first, whose key is then read.
std::string LoadKey(const CString& folder, bool make) {
    if (folder.IsEmpty())
        return std::string();
    const CString path = folder + "\\" + kKeyName;
    std::string key;
    if (ReadKey(path, key) || !make)
        return key;
    if (!Exists(folder))
        CreateFolder(folder);
    const std::string text = NewKeyText() + "\n";
    const CString temporary = UniqueSiblingName(path, ".~tmp");
    std::FILE* file = CreateNewStream(temporary);
    if (!file)
        return std::string();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && FlushToDisk(file);
    const bool closed = std::fclose(file) == 0;
    if (!(written && closed && MoveEntry(temporary, path)))
        RemoveFileItself(temporary);
    return ReadKey(path, key) ? key : std::string();
}

// The folder the key is kept in now (g_keyLock held).
CString KeyFolder() {
    if (!g_keyFolder.IsEmpty())
        return g_keyFolder;
    if (g_defaultFolder.IsEmpty()) {
        const CString base = GetLocalAppDataFolder();
        if (!base.IsEmpty())
            g_defaultFolder = base + "\\Barwright";
    }
    return g_defaultFolder;
}

// The key's pad states, read the first time and whenever the key's folder changed (made then
// too when make: a signature is asked for; a check of one never makes a key, since no journal
// can be signed with a key that was not there); false when there is no key.
bool KeyStates(HmacStates& states, bool make) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    const CString folder = KeyFolder();
    if (!g_keyRead || g_keyFrom.CompareNoCase(folder) != 0) {
        const std::string text = LoadKey(folder, make);
        std::string key;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            key += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
        g_keyFrom = folder;
        g_keyRead = key.size() == kKeyBytes;  // (else looked for again next time)
        if (g_keyRead)
            g_keyStates = PadStates(key);
    }
    if (g_keyRead)
        states = g_keyStates;
    return g_keyRead;
}

}  // namespace

void Sha256(const void* bytes, std::size_t size, unsigned char digest[32]) {
    Sha256From(kInitial, 0, bytes, size, digest);
}

void HmacSha256(const std::string& key, const std::string& text, unsigned char mac[32]) {
    Hmac(PadStates(key), text.data(), text.size(), mac);
}

InstallationSigner::InstallationSigner(bool makeKey) { m_ready = KeyStates(m_states, makeKey); }

void InstallationSigner::AppendSignature(const char* text, std::size_t size, std::string& out) const {
    if (!m_ready)
        return;
    unsigned char mac[32];
    Hmac(m_states, text, size, mac);
    AppendHex(out, mac, 16);
}

std::string SignWithInstallationKey(const std::string& text) {
    const InstallationSigner signer;
    std::string signature;
    signer.AppendSignature(text.data(), text.size(), signature);
    return signature;
}

bool SignedWithInstallationKey(const std::string& text, const std::string& signature) {
    const InstallationSigner checker(false);
    std::string expected;
    checker.AppendSignature(text.data(), text.size(), expected);
    if (expected.empty() || signature.size() != expected.size())
        return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        differ |= static_cast<unsigned char>(expected[i] ^ signature[i]);
    return differ == 0;
}

void SetInstallationKeyFolder(const CString& folder) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    g_keyFolder = folder;
    g_keyRead = false;
}

CString InstallationKeyFolder() {
    std::lock_guard<std::mutex> lock(g_keyLock);
    return KeyFolder();
}

CString InstallationKeyPath() {
    const CString folder = InstallationKeyFolder();
    return folder.IsEmpty() ? CString() : folder + "\\" + kKeyName;
}

}  // namespace FileSystem
