/*
 * Picks an EShellError's own message, else decodes what() as UTF-8.
 */
#include "core/ShellError.h"

QString ErrorText(const std::exception& e)
{
    if (auto* s = dynamic_cast<const EShellError*>(&e))
        return s->Message();
    return QString::fromUtf8(e.what());
}
