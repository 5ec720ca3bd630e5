// OpenSSL's crypto library, opened by the first password derivation (the login), not at the
// program's start.
#include "platform/Exception.h"
#include "platform/LazyLibrary.h"
#include <openssl/evp.h>

VL_LAZY_LIBRARY(Crypto, "libcrypto.so.3", "pro odvození hesel (OpenSSL)", throw Exception(message))

VL_LAZY_FUNCTION(Crypto(), const EVP_MD*, EVP_sha256, (void), ())
VL_LAZY_FUNCTION(Crypto(), int, PKCS5_PBKDF2_HMAC,
                 (const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter, const EVP_MD* digest,
                  int keylen, unsigned char* out),
                 (pass, passlen, salt, saltlen, iter, digest, keylen, out))
