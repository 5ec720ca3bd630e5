/*
 * Fills the placeholders of a text in one pass from left to right, without ever rescanning what an
 * argument put in.
 */
#include "core/Konstanty.h"

QString FormatList(const QString& format, std::initializer_list<QVariant> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto arg = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (j < format.size() && format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Width and precision are skipped without effect, so "%0.0d" with 7 gives "7".
        while (j < format.size() && (format[j] == '-' || format[j] == '.' || format[j].isDigit()))
            ++j;
        const QChar conv = j < format.size() ? format[j] : QChar();
        // "%1" directly followed by s or d would count as a placeholder.
        if (conv != 's' && conv != 'd') {
            out += c; // "%1" and the like are left to the caller
            continue;
        }
        // With no argument left the placeholder vanishes; surplus arguments are ignored.
        if (arg != args.end()) {
            out += conv == 'd' ? QString::number(arg->toLongLong()) : arg->toString();
            ++arg;
        }
        i = j;
    }
    return out;
}
