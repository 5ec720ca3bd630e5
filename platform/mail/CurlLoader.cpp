// libcurl, opened when a message is first sent through SMTP: the program's start loads
// none of it.
#include "platform/LazyLibrary.h"
#include "platform/mail/Mail.h"
#include <cstdarg>
#include <curl/curl.h>

VL_LAZY_LIBRARY(Curl, "libcurl.so.4", "pro odesílání pošty", throw EMailError(message))

#define VL_CURL(RET, NAME, PARAMS, ARGS) VL_LAZY_FUNCTION(Curl(), RET, NAME, PARAMS, ARGS)

VL_CURL(CURLcode, curl_global_init, (long flags), (flags))
VL_CURL(CURL*, curl_easy_init, (void), ())
VL_CURL(CURLcode, curl_easy_perform, (CURL* curl), (curl))
VL_CURL(const char*, curl_easy_strerror, (CURLcode code), (code))
VL_CURL(curl_mime*, curl_mime_init, (CURL* easy), (easy))
VL_CURL(curl_mimepart*, curl_mime_addpart, (curl_mime* mime), (mime))
VL_CURL(CURLcode, curl_mime_data, (curl_mimepart* part, const char* data, size_t datasize), (part, data, datasize))
VL_CURL(CURLcode, curl_mime_filedata, (curl_mimepart* part, const char* filename), (part, filename))
VL_CURL(CURLcode, curl_mime_filename, (curl_mimepart* part, const char* filename), (part, filename))
VL_CURL(CURLcode, curl_mime_type, (curl_mimepart* part, const char* mimetype), (part, mimetype))
VL_CURL(CURLcode, curl_mime_encoder, (curl_mimepart* part, const char* encoding), (part, encoding))
VL_CURL(curl_slist*, curl_slist_append, (curl_slist* list, const char* data), (list, data))
VL_LAZY_RELEASE(Curl(), curl_easy_cleanup, CURL*)
VL_LAZY_RELEASE(Curl(), curl_mime_free, curl_mime*)
VL_LAZY_RELEASE(Curl(), curl_slist_free_all, curl_slist*)

// The option's one argument is passed on as the type its number says (curl.h numbers the
// options by the type of their argument).
extern "C" CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...)
{
    // The static holds the looked-up address, so the symbol is looked up on the first call and
    // later calls reuse it.
    static const auto real = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(Curl().Symbol("curl_easy_setopt"));
    va_list args;
    va_start(args, option);
    CURLcode rc;
    // The type numbers are lower bounds of ranges, so comparisons find the argument's type.
    // CURLOPT_TIMEOUT is 13 and lies below 10000, so a long is read; CURLOPT_URL is 10002 and
    // falls through to the pointer branch. A caller has to pass 1L rather than 1, because va_arg
    // reads exactly the type named here.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = real(curl, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        // This range is tested before the function range, but the upper bounds keep the two apart,
        // so their order does not matter.
        rc = real(curl, option, va_arg(args, curl_off_t));
    } else if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
        using AnyFunction = void (*)();
        rc = real(curl, option, va_arg(args, AnyFunction));
    } else {
        // Takes object pointers, strings and lists as well as the blob options above the
        // curl_off_t range, whose argument is a pointer to a struct.
        rc = real(curl, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}
