// The key of this installation: a secret made once, kept in the user's own application folder
// (never beside a journal), with which a commit signs each line of its journals. A repair acts
// only on a journal whose lines carry this key's signature: a copy from another machine, one
// made by hand or one of an earlier format changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/CString.h"

namespace FileSystem {

// SHA-256 of bytes (32 bytes out).
void Sha256(const void* bytes, std::size_t size, unsigned char digest[32]);
// HMAC-SHA256 of text under key (32 bytes out).
void HmacSha256(const std::string& key, const std::string& text, unsigned char mac[32]);

// The signature of text under this installation's key, as 32 hexadecimal digits (the first 16
// bytes of its HMAC-SHA256), the key made first where there is none; empty when no key could be
// read or made (then no journal can be written, and none is trusted).
std::string SignWithInstallationKey(const std::string& text);
// Whether signature is text's under this installation's key, compared whole (in time independent
// of where they differ); never where there is no key (nor is one made).
bool SignedWithInstallationKey(const std::string& text, const std::string& signature);

// Signs one text after another under the installation's key, the key looked up once rather than
// once a text: the signatures are SignWithInstallationKey's, the same characters.
class InstallationSigner {
public:
    // makeKey: the key is made where there is none (a commit about to sign its journal); else
    // only read (a check of a signature).
    explicit InstallationSigner(bool makeKey = true);
    bool Ready() const { return m_ready; }  // false: no key to sign with
    // Appends the signature of the size bytes at text to out (nothing when not Ready).
    void AppendSignature(const char* text, std::size_t size, std::string& out) const;

    // A key's HMAC pads, each already taken through the hash: every message signed under the key
    // starts from them instead of hashing the pads again.
    struct Pads {
        std::uint32_t inner[8], outer[8];
    };

private:
    Pads m_states = {};
    bool m_ready = false;
};

// The folder the key is kept in. By default the user's local application folder's "Barwright";
// a test points it elsewhere (an empty folder: the default again). The key is read again at the
// next signature.
void SetInstallationKeyFolder(const CString& folder);
CString InstallationKeyFolder();
// The key's own file there (empty when there is no such folder): what a save that cannot sign
// names.
CString InstallationKeyPath();

}  // namespace FileSystem
